#include "console/Console.h"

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

Console::Console(TerminalSession& session)
    : session_(session),
      screen_(session.size(), CellPosition{}, startAttribute),
      renderer_(session.traits()) {
    pending_.reserve(pendingReserve);
    // The terminal is asked only once the cell model exists. If there is no
    // memory for the model, the program ends before sending a query whose
    // answer would then reach the shell.
    screen_.moveCursor(session_.start());
    if (session_.blackBackground()) {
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
    showLineEnd();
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
    while (session_.readKey(key, pending_) == KeyResult::woken) {
        // The break key ends the program; a resize or a resume is taken,
        // then the wait goes on.
        checkBreakRequest();
        followTerminal();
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
    for (bool complete = false; !complete;) {
        const std::uint8_t code = nextKeyCode();
        // A kept part of a two-part key never outlives a line input.
        keptScanCode_ = 0;
        LineEditor::Echo echo;
        complete = editor.feed(code, echo);
        if (echo.size() != 0) {
            show(echo.view());
        }
    }
    lineLength_ = editor.length();
    readPosition_ = 0;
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

void Console::show(std::string_view text) {
    while (!text.empty()) {
        const auto byte = static_cast<std::uint8_t>(text.front());
        if (byte == 13 && text.size() > 1 && text[1] == '\n') {
            showLineEnd();
            text.remove_prefix(2);
            continue;
        }
        if (movesCursor(byte)) {
            showMove(byte);
            text.remove_prefix(1);
            continue;
        }
        // The glyphs up to the next CR, LF or BS, and no further than the
        // end of the row, go in one step.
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

// On the black screen the row is made black up to its end first, unless a
// glyph written earlier (before a CR) still stands there.
void Console::showLineEnd() {
    if (renderer_.erasesRows() && screen_.blankFromCursor()) {
        renderer_.eraseRestOfRow(pending_, attribute_);
    }
    showMove(13);
    showMove(10);
}

void Console::flush() {
    if (!pending_.empty()) {
        session_.write(pending_);
        pending_.clear();
    }
}

void Console::followTerminal() {
    const TerminalChange change = session_.takeChange();
    if (change.resized) {
        screen_.resize(change.size, change.cursor, attribute_);
    } else if (change.resumed && change.cursor) {
        screen_.moveCursor(*change.cursor);
    }
    if (change.resumed) {
        renderer_.resend(pending_, attribute_);
    }
}

void Console::endForBreak() {
    session_.discardTypeahead();
    show("^C\r\n");
    flush();
    session_.end(255);
}

}  // namespace kadlemor
