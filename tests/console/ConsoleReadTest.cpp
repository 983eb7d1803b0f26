/*
 * Types keys into an in-memory terminal and checks what the console's reads and key waits make of
 * them. The token cases are scripts of steps that runSteps carries out in order on one console, so
 * unread text and a failed status pass from step to step. After a failed read, later reads return
 * at once with fixed values until takeReadStatus reports the failure and ends it. The keys are
 * queued beforehand, so a wait for one more throws KeyboardExhausted, which tells waiting apart
 * from returning.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Console.h"
#include "support/MemoryTerminal.h"

namespace kadlemor {
namespace {

using testing::KeyboardExhausted;
using testing::MemoryTerminal;

enum class Op {
    whole,      // readWholeNumber, expect the value
    real,       // readRealNumber, expect the value
    character,  // readCharacter, expect the value
    discard,    // discardRestOfLine
    status,     // takeReadStatus, expect 0 for ok and 1 for failed
    waits,      // the next token read needs a key that was never typed
};

// One field serves all the expected values, as a double holds 32-bit integers, bytes and the reals
// used here exactly. The discard and waits steps ignore it.
struct Step {
    Op op;
    double value = 0;
};

struct ReadCase {
    const char* name;
    std::string typed;
    std::vector<Step> steps;
};

// The expected real of a step: its values are whole numbers and halves.
ExtendedReal real(double value) {
    // Doubling makes a half whole, and the exponent -1 takes the doubling back: 0.5 becomes 1
    // times 2 to the power -1. A finer fraction would be cut off by the cast.
    return ExtendedReal::fromBinary(value < 0, static_cast<std::uint64_t>((value < 0 ? -value : value) * 2), -1);
}

void runSteps(const ReadCase& c) {
    MemoryTerminal terminal;
    Console console(terminal.session());
    terminal.type(c.typed);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        const std::string where = std::string(c.name) + ", step " + std::to_string(i + 1);
        switch (step.op) {
        case Op::whole: EXPECT_EQ(console.readWholeNumber(), static_cast<std::int32_t>(step.value)) << where; break;
        case Op::real: EXPECT_EQ(console.readRealNumber(), real(step.value)) << where; break;
        case Op::character: EXPECT_EQ(console.readCharacter(), static_cast<std::uint8_t>(step.value)) << where; break;
        case Op::discard: console.discardRestOfLine(); break;
        case Op::status:
            EXPECT_EQ(console.takeReadStatus(), step.value == 0 ? ReadStatus::ok : ReadStatus::failed) << where;
            break;
        case Op::waits:
            // A leftover key could satisfy the read, so the queue must be empty before the throw
            // can prove that the read waits.
            EXPECT_EQ(terminal.keysLeft(), 0u) << where;
            EXPECT_THROW(console.readWholeNumber(), KeyboardExhausted) << where;
            continue;
        }
    }
}

TEST(ConsoleReads, TokensStatusAndWhatStaysOnTheLine) {
    const std::string ones(33, '1');
    const std::string longReal = std::string(62, '0') + "257";
    // The first 32 of the 33 ones exceed a 32-bit number and fail, which leaves one 1. The long
    // real is cut after 64 of its 65 bytes, 62 zeros and 25, so 7 remains. In 2e$A the exponent is
    // hexadecimal, 10. In the last case the Enter after x stays unread through the failed reads
    // and comes as 13 once the status is taken.
    const ReadCase cases[] = {
        {"a number, then the line is used up", "42\r",
         {{Op::whole, 42}, {Op::discard, 0}, {Op::status, 0}, {Op::waits}}},
        {"an empty line is waited through", "\r3\r",
         {{Op::whole, 3}, {Op::discard, 0}, {Op::status, 0}}},
        {"after a bad token the rest of the line stays", "x 5\r",
         {{Op::whole, 0}, {Op::discard, 0}, {Op::status, 1},
          {Op::whole, 5}, {Op::discard, 0}, {Op::status, 0}, {Op::waits}}},
        {"7x fails whole and the next read waits", "7x\r",
         {{Op::whole, 0}, {Op::discard, 0}, {Op::status, 1},
          {Op::waits}}},
        {"the rest of the line is dropped", "3 4\r",
         {{Op::whole, 3}, {Op::discard, 0}, {Op::status, 0}, {Op::waits}}},
        {"32 digits form the token, the 33rd the next", ones + "\r",
         {{Op::whole, 0}, {Op::status, 1}, {Op::whole, 1}, {Op::status, 0}}},
        {"blanks and line ends before a token are skipped", "   \r \r  -$1F  \r",
         {{Op::whole, -31}, {Op::discard, 0}}},
        {"a real leaves the rest of its line", "0.5 3\r",
         {{Op::real, 0.5}, {Op::status, 0}, {Op::whole, 3}}},
        {"64 bytes form a real token", longReal + "\r",
         {{Op::real, 25}, {Op::real, 7}, {Op::status, 0}}},
        {"reals out of range fail", "1e4999 1e-99999 2e$A\r",
         {{Op::real, 0}, {Op::status, 1}, {Op::real, 0}, {Op::status, 1},
          {Op::real, 2e10}, {Op::status, 0}}},
        {"a character is the next byte", "ano\r",
         {{Op::character, 'a'}, {Op::discard, 0}, {Op::status, 0}}},
        {"a leading blank is a character", " x\r", {{Op::character, ' '}}},
        {"Enter alone is CR, and the discard drops one more line", "\rnic\r",
         {{Op::character, 13}, {Op::discard, 0}, {Op::status, 0}, {Op::waits}}},
        {"while failed nothing is read or waited for", "x\r",
         {{Op::whole, 0}, {Op::character, 26}, {Op::whole, 0}, {Op::real, 0},
          {Op::discard, 0}, {Op::status, 1}, {Op::character, 13}}},
    };
    for (const ReadCase& c : cases) {
        EXPECT_NO_THROW(runSteps(c)) << c.name;
    }
}

TEST(ConsoleReads, AnEmptyLineShowsOnlyItsLineEnd) {
    MemoryTerminal terminal({80, 25}, {1, 1});
    Console console(terminal.session());
    console.writeText("?");
    terminal.type("\r3\r");
    EXPECT_EQ(console.readWholeNumber(), 3);
    console.flush();
    // Each Enter is echoed as CR LF, and the read goes on waiting after the first without writing
    // anything else.
    EXPECT_EQ(terminal.output(), "\x1b[0;37m?\r\n3\r\n");
}

TEST(ConsoleReads, WhileFailedTextIsDroppedUntilTheStatusIsTaken) {
    MemoryTerminal terminal({80, 25}, {1, 1});
    Console console(terminal.session());
    terminal.type("x\r");
    console.readWholeNumber();
    terminal.clearOutput();
    const CellPosition before = console.cursor();
    console.writeText("hidden");
    console.endLine();
    EXPECT_EQ(terminal.output(), "");
    EXPECT_EQ(console.cursor().column, before.column);
    EXPECT_EQ(console.cursor().row, before.row);
    // Colour, clear and key waits still work.
    console.setColour(15);
    console.clearScreen();
    terminal.type("k");
    EXPECT_EQ(console.waitForKey(), 'k');
    EXPECT_EQ(console.takeReadStatus(), ReadStatus::failed);
    console.writeText("shown");
    // The s lands in the first cell because the clear moved the cursor home, and it is written
    // because taking the status ended the failed state.
    EXPECT_EQ(console.cell(1, 1).character, 's');
}

TEST(ConsoleReads, UpperCaseMapsOnlyAsciiLetters) {
    // The counter is an int because a std::uint8_t would go from 255 back to 0 and the loop would
    // not end.
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        const bool lower = code >= 'a' && code <= 'z';
        EXPECT_EQ(Console::upperCase(byte), lower ? code - 32 : code) << code;
    }
}

TEST(ConsoleKeys, TwoPartKeyServesTwoWaits) {
    MemoryTerminal terminal;
    Console console(terminal.session());
    terminal.pressTwoPart(72);
    terminal.type("a\r");
    terminal.press(Key{0, 0});
    EXPECT_EQ(console.waitForKey(), 0);
    EXPECT_EQ(console.waitForKey(), 72);
    EXPECT_EQ(console.waitForKey(), 'a');
    EXPECT_EQ(console.waitForKey(), 13);
    // Code and scan code both 0 give 3 and keep nothing.
    EXPECT_EQ(console.waitForKey(), 3);
    EXPECT_THROW(console.waitForKey(), KeyboardExhausted);
}

TEST(ConsoleKeys, LineInputDropsAKeptScanCode) {
    MemoryTerminal terminal;
    Console console(terminal.session());
    terminal.pressTwoPart(59);
    terminal.type("a");
    terminal.pressTwoPart(80);  // taken and ignored by the line input
    terminal.type("\r");
    EXPECT_EQ(console.waitForKey(), 0);
    EXPECT_EQ(console.readCharacter(), 'a');
    // The line input took both the scan code 80 and the kept 59 out of play; had either been kept,
    // this wait would return it instead of throwing.
    EXPECT_THROW(console.waitForKey(), KeyboardExhausted);
}

TEST(ConsoleKeys, ASignalOtherThanTheBreakKeyWaitsAgain) {
    MemoryTerminal terminal;
    Console console(terminal.session());
    terminal.wakeWithoutBreak();
    terminal.type("q");
    EXPECT_EQ(console.waitForKey(), 'q');
}

}  // namespace
}  // namespace kadlemor
