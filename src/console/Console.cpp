#include "console/Console.h"

#include <algorithm>
#include <optional>

#include "console/LineEditor.h"
#include "console/NumberReading.h"

namespace kadlemor {
namespace {

constexpr std::size_t wholeTokenLimit = 32;
constexpr std::size_t realTokenLimit = 64;
// This is more than the fullest screen of the dialogue sends between two
// waits (under 3 KiB), and the buffer grows if it is ever needed.
constexpr std::size_t pendingReserve = 4096;

// CR, LF and BS move the cursor; every other byte is a glyph.
bool movesCursor(std::uint8_t byte) { return byte == 13 || byte == 10 || byte == 8; }

}  // namespace

Console::Console(Terminal& terminal)
    : terminal_(terminal),
      screen_(terminal.size(), CellPosition{}, startAttribute),
      renderer_(terminal.traits()) {
    pending_.reserve(pendingReserve);
    // The terminal is asked only once the cell model exists. If there is no
    // memory for the model, the program ends before sending a query whose
    // answer would then reach the shell.
    screen_.moveCursor(terminal_.startCursor());
    if (terminal_.lightBackground()) {
        renderer_.useBlackBackground();
    }
}

void Console::setColour(std::uint8_t colour) { attribute_ = attribute_.withColour(colour); }

void Console::clearScreen() {
    if (pending_.empty()) {
        followTerminal();
    }
    renderer_.clear(pending_, attribute_);
    if (renderer_.escapes()) {
        screen_.clear(attribute_);
    } else {
        screen_.move(13, attribute_);
        screen_.move(10, attribute_);
    }
}

void Console::writeText(std::string_view text) {
    if (status_ == IoStatus::failed) {
        return;
    }
    if (pending_.empty()) {
        followTerminal();
    }
    show(text);
    checkBreakRequest();
}

void Console::endLine() {
    if (status_ == IoStatus::failed) {
        return;
    }
    if (pending_.empty()) {
        followTerminal();
    }
    showMove(13);
    showMove(10);
    checkBreakRequest();
}

std::uint8_t Console::waitForKey() {
    std::uint8_t code = 0;
    if (keptScanCode_ != 0) {
        code = keptScanCode_;
        keptScanCode_ = 0;
        checkBreakRequest();
        return code;
    }
    return nextKeyCode();
}

std::uint8_t Console::nextKeyCode() {
    Key key;
    if (runFirst_ != runEnd_) {
        // Left over from a run a line input took: typed ahead, no wait.
        key = run_[runFirst_++];
    } else {
        // A key typed ahead is taken without a wait; its echo goes out with
        // whatever follows, before the next real wait.
        if (!terminal_.keyQueued()) {
            prepareWait();
        }
        while (terminal_.readKey(key) == KeyResult::interrupted) {
            // A signal woke the wait: the break key ends the program; a
            // resize or a resume is taken, then the wait goes on.
            checkBreakRequest();
            prepareWait();
        }
    }
    std::uint8_t code = key.code;
    if (code == 0) {
        if (key.scan == 0) {
            code = 3;
        } else {
            keptScanCode_ = key.scan;
        }
    }
    checkBreakRequest();
    return code;
}

void Console::acceptLine() {
    LineEditor editor(lineBuffer_, readPosition_);
    // A kept part of a two-part key never outlives a line input.
    keptScanCode_ = 0;
    for (;;) {
        if (runFirst_ == runEnd_) {
            runFirst_ = 0;
            runEnd_ = terminal_.takeQueuedKeys(run_.data(), run_.size());
        }
        if (runFirst_ != runEnd_) {
            // The break flag is set only by a signal, which also drops what
            // the terminal had not handed over yet; one look before the run
            // acts where a look before its first key did.
            checkBreakRequest();
            if (feedRun(editor)) {
                break;
            }
            continue;
        }
        // Nothing typed ahead: wait for one key.
        const std::uint8_t code = nextKeyCode();
        keptScanCode_ = 0;
        LineEditor::Echo echo;
        const bool complete = editor.feed(code, echo);
        if (echo.size() != 0) {
            show(echo.view());
        }
        if (complete) {
            break;
        }
    }
    lineLength_ = editor.length();
    readPosition_ = 0;
}

bool Console::feedRun(LineEditor& editor) {
    bool complete = false;
    while (!complete && runFirst_ != runEnd_) {
        LineEditor::Echo echo;
        runFirst_ += editor.feedKeys(run_.data() + runFirst_, runEnd_ - runFirst_, echo, complete);
        if (echo.size() != 0) {
            show(echo.view());
        }
    }
    return complete;
}

std::uint8_t Console::nextLineByte() {
    if (readPosition_ == lineLength_) {
        acceptLine();
    }
    return lineBuffer_[readPosition_];
}

std::string_view Console::scanToken(std::size_t limit) {
    while (nextLineByte() <= 32) {
        ++readPosition_;
    }
    const std::size_t start = readPosition_;
    while (readPosition_ < lineLength_ && readPosition_ - start < limit &&
           lineBuffer_[readPosition_] > 32) {
        ++readPosition_;
    }
    return {reinterpret_cast<const char*>(lineBuffer_.data() + start), readPosition_ - start};
}

std::int32_t Console::readWholeNumber() {
    if (status_ == IoStatus::failed) {
        return 0;
    }
    const numbers::WholeNumber number = numbers::parseWholeNumber(scanToken(wholeTokenLimit));
    if (!number.ok) {
        status_ = IoStatus::failed;
        return 0;
    }
    return number.value;
}

ExtendedReal Console::readRealNumber() {
    if (status_ == IoStatus::failed) {
        return ExtendedReal{};
    }
    const numbers::RealNumber number = numbers::parseRealNumber(scanToken(realTokenLimit));
    if (!number.ok) {
        status_ = IoStatus::failed;
        return ExtendedReal{};
    }
    return number.value;
}

std::uint8_t Console::readCharacter() {
    if (status_ == IoStatus::failed) {
        return 26;
    }
    const std::uint8_t byte = nextLineByte();
    ++readPosition_;
    return byte;
}

void Console::discardRestOfLine() {
    if (status_ == IoStatus::failed) {
        return;
    }
    while (readCharacter() != 13) {
    }
    // The LF always follows its CR on the same line.
    if (readPosition_ < lineLength_ && lineBuffer_[readPosition_] == 10) {
        ++readPosition_;
    }
}

IoStatus Console::takeIoStatus() {
    const IoStatus taken = status_;
    status_ = IoStatus::ok;
    return taken;
}

std::uint8_t Console::upperCase(std::uint8_t code) {
    if (code >= 'a' && code <= 'z') {
        return static_cast<std::uint8_t>(code - ('a' - 'A'));
    }
    return code;
}

Cell Console::cell(int column, int row) const { return screen_.cell(column, row); }

void Console::show(std::string_view text) {
    while (!text.empty()) {
        const auto byte = static_cast<std::uint8_t>(text.front());
        if (movesCursor(byte)) {
            showMove(byte);
            text.remove_prefix(1);
            continue;
        }
        // The glyphs up to the next CR, LF or BS, and no further than the
        // end of the row, go in one step: one colour check, one pass that
        // finds their end and encodes them, one store into the row and one
        // move of the cursor.
        renderer_.select(pending_, attribute_);
        const std::size_t taken = renderer_.glyphsUpToMove(pending_, text.substr(0, screen_.roomInRow()));
        if (screen_.putGlyphs(text.substr(0, taken), attribute_)) {
            renderer_.wrap(pending_);
        }
        text.remove_prefix(taken);
    }
}

void Console::showMove(std::uint8_t byte) {
    switch (screen_.move(byte, attribute_)) {
    case ScreenEffect::carriageReturn:
        renderer_.carriageReturn(pending_);
        break;
    case ScreenEffect::lineFeed:
        renderer_.lineFeed(pending_, attribute_);
        break;
    case ScreenEffect::backspace:
        renderer_.backspace(pending_);
        break;
    case ScreenEffect::none:
        break;
    }
}

void Console::flush() {
    if (!pending_.empty()) {
        terminal_.write(pending_);
        pending_.clear();
    }
}

void Console::prepareWait() {
    flush();
    followTerminal();
    flush();
}

void Console::followTerminal() {
    ScreenSize size;
    std::optional<CellPosition> reported;
    if (terminal_.takeResize(size, reported)) {
        screen_.resize(size, reported, attribute_);
    }
    if (terminal_.takeResumed()) {
        renderer_.resend(pending_, attribute_);
    }
}

void Console::endForBreak() {
    terminal_.discardTypeahead();
    runFirst_ = runEnd_ = 0;
    show("^C\r\n");
    flush();
    terminal_.endProgram(255);
}

}  // namespace kadlemor
