#include "console/Console.h"

#include <cstdlib>

#include "console/LineEditor.h"
#include "console/NumberReading.h"

namespace kadlemor {
namespace {

constexpr std::uint8_t startAttribute = 7;
constexpr std::size_t wholeTokenLimit = 32;
constexpr std::size_t realTokenLimit = 64;

static_assert(LineEditor::capacity == Console::lineCapacity);
static_assert(LineEditor::maxTyped == Console::maxTypedCharacters);

}  // namespace

Console::Console(Terminal& terminal)
    : terminal_(terminal),
      screen_(terminal.size(), terminal.startCursor(), startAttribute),
      renderer_(terminal.traits().utf8),
      attribute_(startAttribute) {}

void Console::setColour(std::uint8_t colour) {
    // The background bits stay; 16 and above blink in their low four bits.
    auto attribute = static_cast<std::uint8_t>((attribute_ & 0x70) | (colour & 0x0F));
    if (colour >= 16) {
        attribute = static_cast<std::uint8_t>(attribute | 0x80);
    }
    attribute_ = attribute;
}

void Console::clearScreen() {
    std::string out;
    screen_.clear(attribute_);
    renderer_.clear(out, attribute_);
    flush(out);
}

void Console::writeText(std::string_view text) {
    if (status_ == ReadStatus::failed) {
        return;
    }
    std::string out;
    for (char c : text) {
        show(static_cast<std::uint8_t>(c), out);
    }
    flush(out);
    checkBreakRequest();
}

void Console::endLine() {
    if (status_ == ReadStatus::failed) {
        return;
    }
    std::string out;
    show(13, out);
    show(10, out);
    flush(out);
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
    return takeKey();
}

std::uint8_t Console::takeKey() {
    Key key;
    while (terminal_.readKey(key) == KeyResult::interrupted) {
        // A signal woke the wait; unless it was the break key, wait again.
        checkBreakRequest();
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
    for (;;) {
        // A kept part of a two-part key never outlives a line input.
        keptScanCode_ = 0;
        const std::uint8_t code = takeKey();
        std::string echo;
        const bool complete = editor.feed(code, echo);
        std::string out;
        for (char c : echo) {
            show(static_cast<std::uint8_t>(c), out);
        }
        flush(out);
        if (complete) {
            break;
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
    if (status_ == ReadStatus::failed) {
        return 0;
    }
    const numbers::WholeNumber number = numbers::parseWholeNumber(scanToken(wholeTokenLimit));
    if (!number.ok) {
        status_ = ReadStatus::failed;
        return 0;
    }
    return number.value;
}

ExtendedReal Console::readRealNumber() {
    if (status_ == ReadStatus::failed) {
        return 0.0L;
    }
    const numbers::RealNumber number = numbers::parseRealNumber(scanToken(realTokenLimit));
    if (!number.ok) {
        status_ = ReadStatus::failed;
        return 0.0L;
    }
    return number.value;
}

std::uint8_t Console::readCharacter() {
    if (status_ == ReadStatus::failed) {
        return 26;
    }
    const std::uint8_t byte = nextLineByte();
    ++readPosition_;
    return byte;
}

void Console::discardRestOfLine() {
    if (status_ == ReadStatus::failed) {
        return;
    }
    while (readCharacter() != 13) {
    }
    // The LF always follows its CR on the same line.
    if (readPosition_ < lineLength_ && lineBuffer_[readPosition_] == 10) {
        ++readPosition_;
    }
}

ReadStatus Console::takeReadStatus() {
    const ReadStatus taken = status_;
    status_ = ReadStatus::ok;
    return taken;
}

std::uint8_t Console::upperCase(std::uint8_t code) {
    if (code >= 'a' && code <= 'z') {
        return static_cast<std::uint8_t>(code - ('a' - 'A'));
    }
    return code;
}

void Console::endProgram(int exitStatus) {
    terminal_.endProgram(exitStatus);
    // The terminal's endProgram never returns; the compiler cannot see that
    // through the virtual call.
    std::abort();
}

const Cell& Console::cell(int column, int row) const { return screen_.cell(column, row); }

void Console::show(std::uint8_t byte, std::string& out) {
    switch (screen_.put(byte, attribute_)) {
    case ScreenEffect::none:
        break;
    case ScreenEffect::glyph:
        renderer_.glyph(out, byte, attribute_, false);
        break;
    case ScreenEffect::glyphWrapped:
        renderer_.glyph(out, byte, attribute_, true);
        break;
    case ScreenEffect::carriageReturn:
        renderer_.carriageReturn(out);
        break;
    case ScreenEffect::lineFeed:
        renderer_.lineFeed(out);
        break;
    case ScreenEffect::backspace:
        renderer_.backspace(out);
        break;
    }
}

void Console::flush() {}

void Console::flush(std::string& out) {
    if (!out.empty()) {
        terminal_.write(out);
        out.clear();
    }
}

void Console::checkBreakRequest() {
    if (!terminal_.takeBreakRequest()) {
        return;
    }
    terminal_.discardTypeahead();
    std::string out;
    for (char c : std::string_view("^C\r\n")) {
        show(static_cast<std::uint8_t>(c), out);
    }
    flush(out);
    terminal_.endProgram(255);
}

}  // namespace kadlemor
