// The program's output stream carried out as console steps, for a console
// that parses no sequence: what each byte does, and that no byte of a
// sequence becomes a cell.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "windows/ConsoleStream.h"

namespace kadlemor {
namespace {

// Every step as one word: text as its UTF-8, the others by name.
class StepLog final : public ConsoleActions {
public:
    void text(std::u16string_view characters) override {
        std::string utf8;
        for (char16_t c : characters) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else {
                char hex[12];
                std::snprintf(hex, sizeof hex, "<%04X>", static_cast<unsigned>(c));
                utf8 += hex;
            }
        }
        steps.push_back("text:" + utf8);
    }
    void attribute(std::uint16_t word) override {
        char hex[16];
        std::snprintf(hex, sizeof hex, "attr:%02X", static_cast<unsigned>(word));
        steps.emplace_back(hex);
    }
    void carriageReturn() override { steps.emplace_back("CR"); }
    void lineFeed() override { steps.emplace_back("LF"); }
    void backspace() override { steps.emplace_back("BS"); }
    void home() override { steps.emplace_back("home"); }
    void clearWindow() override { steps.emplace_back("clear"); }
    void eraseToLineEnd() override { steps.emplace_back("erase"); }
    void autowrap(bool on) override { steps.emplace_back(on ? "wrap:on" : "wrap:off"); }
    void cursorVisible(bool on) override { steps.emplace_back(on ? "cursor:on" : "cursor:off"); }

    std::vector<std::string> steps;
};

// The console's own colours at the start: light grey on blue, so that a
// reset is told from black.
constexpr std::uint16_t startColours = 0x17;

std::vector<std::string> stepsOf(std::string_view bytes) {
    ConsoleStream stream(startColours);
    StepLog log;
    stream.feed(bytes, log);
    return log.steps;
}

using Steps = std::vector<std::string>;

TEST(ConsoleStream, TheRenderersSequencesBecomeTheirSteps) {
    struct Case {
        std::string_view bytes;
        Steps steps;
    };
    const Case cases[] = {
        // The first colour on the PC's black background, then only a change.
        {"\x1b[0;40;97mA\x1b[93mB", {"attr:0F", "text:A", "attr:0E", "text:B"}},
        // Colours 0-7 without intensity, in the console's order: red is 4,
        // blue 1; light red 12, light blue 9.
        {"\x1b[31m\x1b[34m\x1b[91m\x1b[94m\x1b[30m", {"attr:14", "attr:11", "attr:1C", "attr:19", "attr:10"}},
        // Backgrounds, and 39 and 49 back to the start's colours.
        {"\x1b[41;102m\x1b[39;49m", {"attr:A7", "attr:17"}},
        // Blink has no attribute of its own: nothing changes.
        {"\x1b[5m\x1b[25m", {}},
        {"\x1b[0;40;37;5mX", {"attr:07", "text:X"}},
        // SGR without a parameter is the reset, to the console's own colours.
        {"\x1b[32m\x1b[m", {"attr:12", "attr:17"}},
        {"\x1b[H\x1b[2J", {"home", "clear"}},
        {"ab\x1b[Kc", {"text:ab", "erase", "text:c"}},
        {"\x1b[?7l\x1b[0m\x1b[?7h\x1b[?25h", {"wrap:off", "wrap:on", "cursor:on"}},
        {"\x1b[?25l", {"cursor:off"}},
        {"x\r\ny\bz", {"text:x", "CR", "LF", "text:y", "BS", "text:z"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stepsOf(c.bytes), c.steps) << "bytes: " << c.bytes.substr(1);
    }
}

TEST(ConsoleStream, UnknownSequencesStringsAndControlsLeaveNoCell) {
    struct Case {
        std::string_view bytes;
        Steps steps;
    };
    const Case cases[] = {
        // The start-up queries of a terminal, in case any reaches the console.
        {"a\x1b[6n\x1b]11;?\x1b\\\x1b[cb", {"text:ab"}},
        // Cursor moves the program never sends, private modes it does not
        // know, intermediates, and an escape of two bytes.
        {"a\x1b[3;4H\x1b[2A\x1b[?1049h\x1b[2 q\x1b" "7b", {"text:ab"}},
        // A clear that is not the whole window, and erase of the line's start.
        {"\x1b[1J\x1b[1K\x1b[3J", {}},
        // Strings up to BEL or ST, also DCS, APC, PM and SOS.
        {"a\x1b]0;title\x07\x1bPq#0\x1b\\\x1b_x\x1b\\\x1b^y\x1b\\\x1bXz\x1b\\b", {"text:ab"}},
        // CAN aborts a sequence; ESC inside a string starts the next one.
        {"a\x1b[3\x18" "b\x1b]0;t\x1b[31mc", {"text:ab", "attr:14", "text:c"}},
        // BEL, TAB, DEL and other controls move nothing.
        {"a\x07\t\x7f\x01" "b", {"text:ab"}},
        // Indexed and direct colours are skipped whole: 38;5;1 is not red.
        {"\x1b[38;5;1m\x1b[48;2;1;2;3mX\x1b[38;5;9;32m", {"text:X", "attr:12"}},
        // A sequence too long to hold is dropped.
        {"\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;31mX", {"text:X"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stepsOf(c.bytes), c.steps) << "bytes: " << c.bytes.substr(1);
    }
}

TEST(ConsoleStream, Utf8BecomesUtf16AndMalformedBytesOneReplacementEach) {
    struct Case {
        std::string_view bytes;
        Steps steps;
    };
    const Case cases[] = {
        {"\xe2\x95\x94\xe2\x95\x90\xc3\xa1", {"text:<2554><2550><00E1>"}},
        {"\xf0\x9f\x98\x80", {"text:<D83D><DE00>"}},
        // A stray continuation, an overlong form, a surrogate, a cut
        // character before ASCII and before ESC.
        {"\x80" "a\xc0\xaf" "b\xed\xa0\x80" "c\xe2\x95" "d\xe2\x1b[Ke",
         {"text:<FFFD>a<FFFD><FFFD>b<FFFD>c<FFFD>d<FFFD>", "erase", "text:e"}},
        // The C1 controls are controls here too.
        {"a\xc2\x9b" "b", {"text:ab"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stepsOf(c.bytes), c.steps);
    }
}

TEST(ConsoleStream, ASequenceOrCharacterCutBetweenWritesGoesOn) {
    const std::string whole = "\x1b[0;40;97m\xe2\x95\x94x\x1b]11;?\x1b\\\x1b[2J";
    const Steps expected = stepsOf(whole);
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        ConsoleStream stream(startColours);
        StepLog log;
        stream.feed(std::string_view(whole).substr(0, cut), log);
        stream.feed(std::string_view(whole).substr(cut), log);
        // Text may come in two pieces; joined, the steps are the same.
        Steps joined;
        for (const std::string& step : log.steps) {
            if (!joined.empty() && step.starts_with("text:") && joined.back().starts_with("text:")) {
                joined.back() += step.substr(5);
            } else {
                joined.push_back(step);
            }
        }
        EXPECT_EQ(joined, expected) << "cut after " << cut;
    }
}

TEST(Utf16Stream, PassesEveryByteAndJoinsACutCharacter) {
    Utf16Stream stream;
    std::u16string out;
    stream.convert("\x1b[31m\xe2\x95", out);
    EXPECT_EQ(out, u"\x1b[31m");
    stream.convert("\x94\xff" "a", out);
    EXPECT_EQ(out, u"\x1b[31m\u2554\uFFFDa");
}

}  // namespace
}  // namespace kadlemor
