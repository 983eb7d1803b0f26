// The console on terminals of other kinds (no colour, no escapes), and
// following the terminal: a new window size and a continue after a stop.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "RenderedScreen.h"
#include "console/Console.h"
#include "support/ConsoleRows.h"
#include "support/MemoryTerminal.h"

namespace kadlemor {
namespace {

using testing::MemoryTerminal;
using testing::screenRow;
using testing::ProgramEnded;

struct TraitsCase {
    const char* name;
    TerminalTraits traits;
    std::string bytes;
    bool light = false;  // what the start-up query found
};

// The same dialogue on each kind of terminal: colours, a clear, box
// characters, a wrap, a line input and the break key.
TEST(TerminalTraits, WhatEachKindOfTerminalIsSent) {
    const TraitsCase cases[] = {
        {"usual", {true, true, true},
         "\x1b[0;97mA\x1b[91;5mB\x1b[H\x1b[2J\x1b[97;25m\xE2\x95\x94" "cde\r\nf\r\n12\b \b^C\r\n"},
        {"no colour: the same glyphs and places without SGR", {true, false, true},
         "AB\x1b[H\x1b[2J\xE2\x95\x94" "cde\r\nf\r\n12\b \b^C\r\n"},
        {"no escapes: no SGR either, and the clear is a line end", {true, true, false},
         "AB\r\n\xE2\x95\x94" "cde\r\nf\r\n12\b \b^C\r\n"},
        {"no escapes, no colour, no UTF-8", {false, false, false},
         "AB\r\n+cde\r\nf\r\n12\b \b^C\r\n"},
        {"usual, light background: black from the first colour on", {true, true, true},
         "\x1b[0;40;97mA\x1b[91;5mB\x1b[H\x1b[2J\x1b[97;25m\xE2\x95\x94" "cde\r\nf\r\n12\b \b^C\r\n", true},
        {"no colour, light background: nothing changes", {true, false, true},
         "AB\x1b[H\x1b[2J\xE2\x95\x94" "cde\r\nf\r\n12\b \b^C\r\n", true},
        {"no escapes, light background: nothing changes", {true, true, false},
         "AB\r\n\xE2\x95\x94" "cde\r\nf\r\n12\b \b^C\r\n", true},
    };
    for (const TraitsCase& c : cases) {
        MemoryTerminal terminal({4, 5}, {1, 1});
        terminal.setTraits(c.traits);
        terminal.setLightBackground(c.light);
        Console console(terminal.session());
        console.setColour(15);
        console.writeText("A");
        console.setColour(28);
        console.writeText("B");
        console.clearScreen();
        console.setColour(15);
        console.writeText("\xC9" "cdef");
        console.endLine();
        terminal.type("12\b");
        terminal.pressBreak();
        EXPECT_THROW(console.readCharacter(), ProgramEnded) << c.name;
        EXPECT_EQ(terminal.output(), c.bytes) << c.name;
    }
}

// Without escapes the clear sends a line end, so the model takes one too:
// the old rows stay, scrolled on the bottom row, the cursor in column 1
// below. The bytes played back show the model's cells and cursor.
TEST(TerminalTraits, WithoutEscapesTheClearIsALineEndInTheModelToo) {
    const CellPosition start{5, 25};
    MemoryTerminal terminal({80, 25}, start);
    terminal.setTraits({true, true, false});
    Console console(terminal.session());
    console.writeText("xy");
    console.setColour(12);
    console.clearScreen();
    EXPECT_EQ(console.cursor().column, 1);
    EXPECT_EQ(console.cursor().row, 25);
    EXPECT_EQ(screenRow(console, 24), std::string(4, ' ') + "xy");
    EXPECT_EQ(console.cell(1, 25).attribute, 12);
    console.writeText("after");
    console.flush();
    testing::RenderedScreen screen(console.size(), start);
    screen.play(terminal.output());
    EXPECT_EQ(screen.cursor().column, console.cursor().column);
    EXPECT_EQ(screen.cursor().row, console.cursor().row);
    EXPECT_EQ(screen.at(5, 24).glyph, U'x');
    EXPECT_EQ(screen.at(1, 25).glyph, U'a');
    EXPECT_EQ(terminal.output().find('\x1b'), std::string::npos);
}

// The rows and columns that still fit keep their cells; the cursor comes
// from the terminal's report, and every later glyph wraps at the new width.
TEST(Resize, AShrinkKeepsWhatFitsAndWrapsAtTheNewWidth) {
    MemoryTerminal terminal({80, 25}, {1, 1});
    Console console(terminal.session());
    console.writeText("abcdefgh");
    console.endLine();
    console.writeText("12345678");
    console.endLine();
    terminal.resizeDuringWait({5, 2}, CellPosition{3, 2});
    terminal.type("k");
    console.waitForKey();
    ASSERT_EQ(console.size().columns, 5);
    ASSERT_EQ(console.size().rows, 2);
    EXPECT_EQ(screenRow(console, 1), "abcde");
    EXPECT_EQ(screenRow(console, 2), "12345");
    EXPECT_EQ(console.cursor().column, 3);
    EXPECT_EQ(console.cursor().row, 2);

    terminal.clearOutput();
    console.writeText("XYZ!");
    console.flush();
    EXPECT_EQ(terminal.output(), "XYZ\r\n!");
    EXPECT_EQ(screenRow(console, 1), "12XYZ");
    EXPECT_EQ(screenRow(console, 2), "!");
    EXPECT_EQ(console.cursor().column, 2);
}

TEST(Resize, AGrowKeepsTheCellsAndBlanksTheNewOnesInTheCurrentAttribute) {
    MemoryTerminal terminal({10, 3}, {1, 1});
    Console console(terminal.session());
    console.writeText("abc");
    console.setColour(12);
    console.flush();
    terminal.resize({20, 5});
    // Taken before the next output: nothing is pending.
    console.writeText(std::string(17, '-') + "+");
    ASSERT_EQ(console.size().columns, 20);
    ASSERT_EQ(console.size().rows, 5);
    EXPECT_EQ(screenRow(console, 1), "abc" + std::string(17, '-'));
    EXPECT_EQ(console.cell(1, 1).attribute, 7);
    EXPECT_EQ(console.cell(20, 3).attribute, 12);
    EXPECT_EQ(console.cell(1, 5).character, ' ');
    EXPECT_EQ(console.cell(1, 5).attribute, 12);
    EXPECT_EQ(screenRow(console, 2), "+");
    EXPECT_EQ(console.cursor().column, 2);
    EXPECT_EQ(console.cursor().row, 2);
}

// The attributes of a row, one hex digit per cell.
std::string rowAttributes(const Console& console, int row) {
    std::string digits;
    for (int column = 1; column <= console.size().columns; ++column) {
        digits += "0123456789abcdef"[console.cell(column, row).attribute.byte() & 0x0F];
    }
    return digits;
}

// Each grow gives its new columns the colour in force then, also after a
// shrink and in rows never written; a row written later keeps them all.
TEST(Resize, GrowsInChangingColoursKeepEachBandOfBlanks) {
    MemoryTerminal terminal({10, 3}, {1, 1});
    Console console(terminal.session());
    console.writeText("ab");
    const auto resizeTo = [&](ScreenSize size, std::optional<CellPosition> cursor = {}) {
        terminal.resizeDuringWait(size, cursor);
        terminal.type("k");
        console.waitForKey();
    };
    console.setColour(12);
    resizeTo({14, 3});
    console.setColour(9);
    resizeTo({12, 3});
    resizeTo({16, 3});
    console.setColour(10);
    resizeTo({16, 4}, CellPosition{14, 2});
    console.writeText("Q");
    EXPECT_EQ(screenRow(console, 1), "ab");
    EXPECT_EQ(rowAttributes(console, 1), "7777777777cc9999");
    EXPECT_EQ(screenRow(console, 2), "             Q");
    EXPECT_EQ(rowAttributes(console, 2), "7777777777cc9a99");
    EXPECT_EQ(rowAttributes(console, 3), "7777777777cc9999");
    EXPECT_EQ(rowAttributes(console, 4), "aaaaaaaaaaaaaaaa");

    // A shrink below a band and a grow again: the cut columns come back in
    // the colour of the new grow.
    console.setColour(15);
    resizeTo({11, 4});
    resizeTo({13, 4});
    EXPECT_EQ(rowAttributes(console, 1), "7777777777cff");
    EXPECT_EQ(rowAttributes(console, 2), "7777777777cff");
    EXPECT_EQ(rowAttributes(console, 4), "aaaaaaaaaaaff");
}

// Whichever output comes first after a resize, with nothing pending, takes
// the new size before it goes out.
TEST(Resize, IsTakenByTheFirstOutputOfAnyKind) {
    struct Output {
        const char* name;
        void (*write)(Console&);
    };
    const Output outputs[] = {
        {"text", [](Console& c) { c.writeText("x"); }},
        {"line end", [](Console& c) { c.endLine(); }},
        {"clear", [](Console& c) { c.clearScreen(); }},
    };
    for (const Output& o : outputs) {
        MemoryTerminal terminal({10, 3}, {1, 1});
        Console console(terminal.session());
        terminal.resize({20, 5});
        o.write(console);
        EXPECT_EQ(console.size().columns, 20) << o.name;
        EXPECT_EQ(terminal.writtenAtResize(), 0u) << o.name;
    }
}

// After scrolls the rows still come back top to bottom, in both directions.
TEST(Resize, AScrolledScreenKeepsItsRowsInOrder) {
    for (ScreenSize size : {ScreenSize{5, 2}, ScreenSize{12, 4}}) {
        MemoryTerminal terminal({10, 3}, {1, 3});
        Console console(terminal.session());
        console.writeText("a");
        console.endLine();
        console.writeText("b");
        console.endLine();
        console.writeText("c");
        terminal.resizeDuringWait(size);
        terminal.type("k");
        console.waitForKey();
        EXPECT_EQ(screenRow(console, 1), "a") << size.rows;
        EXPECT_EQ(screenRow(console, 2), "b") << size.rows;
        if (size.rows == 4) {
            EXPECT_EQ(screenRow(console, 3), "c");
            EXPECT_EQ(screenRow(console, 4), "");
            console.endLine();
            console.endLine();
            console.writeText("d");
            EXPECT_EQ(screenRow(console, 3), "");
            EXPECT_EQ(screenRow(console, 4), "d");
        }
    }
}

struct CursorCase {
    const char* name;
    CellPosition before;
    ScreenSize size;
    std::optional<CellPosition> reported;
    CellPosition after;
};

TEST(Resize, TheCursorComesFromTheReportOrStaysHeldInside) {
    const CursorCase cases[] = {
        {"reported", {70, 20}, {50, 10}, CellPosition{7, 3}, {7, 3}},
        {"not reported: kept", {30, 5}, {50, 10}, std::nullopt, {30, 5}},
        {"not reported: held inside", {70, 20}, {50, 10}, std::nullopt, {50, 10}},
        {"reported outside: held inside", {1, 1}, {50, 10}, CellPosition{99, 0}, {50, 1}},
        {"a size of nothing is one cell", {5, 5}, {0, 0}, std::nullopt, {1, 1}},
    };
    for (const CursorCase& c : cases) {
        MemoryTerminal terminal({80, 25}, c.before);
        Console console(terminal.session());
        terminal.resizeDuringWait(c.size, c.reported);
        terminal.type("k");
        console.waitForKey();
        EXPECT_EQ(console.cursor().column, c.after.column) << c.name;
        EXPECT_EQ(console.cursor().row, c.after.row) << c.name;
    }
}

// The terminal is asked only with every byte written: a resize that comes
// while output is pending is taken at the next wait, after the write.
TEST(Resize, IsTakenOnlyWithEveryByteWritten) {
    MemoryTerminal terminal({80, 25}, {1, 1});
    Console console(terminal.session());
    console.writeText("a");
    terminal.resize({40, 25});
    console.writeText("b");
    EXPECT_EQ(console.size().columns, 80);
    terminal.type("k");
    console.waitForKey();
    EXPECT_EQ(console.size().columns, 40);
    EXPECT_EQ(terminal.output(), "\x1b[0;37mab");
    EXPECT_EQ(terminal.writtenAtResize(), terminal.output().size());
}

// A line typed across a resize keeps its text, and its echo goes on at the
// cursor the terminal reported, wrapping at the new width.
TEST(Resize, ATypedLineGoesOnAtTheRealCursor) {
    MemoryTerminal terminal({80, 25}, {1, 1});
    Console console(terminal.session());
    console.writeText("? ");
    terminal.type("12");
    terminal.resizeDuringWait({12, 25}, CellPosition{11, 5});
    terminal.type("345\r");
    EXPECT_EQ(console.readWholeNumber(), 12345);
    EXPECT_EQ(screenRow(console, 1), "? 12");
    EXPECT_EQ(console.cell(11, 5).character, '3');
    EXPECT_EQ(console.cell(12, 5).character, '4');
    EXPECT_EQ(console.cell(1, 6).character, '5');
    EXPECT_EQ(console.cursor().row, 7);
    console.flush();
    EXPECT_EQ(terminal.output(), "\x1b[0;37m? 12" "34\r\n5" "\r\n");
}

struct ResumeCase {
    const char* name;
    TerminalTraits traits;
    std::vector<std::string> writes;
    bool light = false;
};

// After a continue the terminal shows the shell's colours: the colour in
// force goes out again, in full, before the wait goes on.
TEST(Resume, TheColourInForceIsSentAgain) {
    const ResumeCase cases[] = {
        {"usual", {true, true, true}, {"\x1b[0;91;5ma", "\x1b[0;91;5m", "b\x1b[97;25mc"}},
        {"no colour", {true, false, true}, {"a", "bc"}},
        {"no escapes", {true, true, false}, {"a", "bc"}},
        // The shell's colours include its background: black goes again too.
        {"light background", {true, true, true}, {"\x1b[0;40;91;5ma", "\x1b[0;40;91;5m", "b\x1b[97;25mc"}, true},
    };
    for (const ResumeCase& c : cases) {
        MemoryTerminal terminal({80, 25}, {1, 1});
        terminal.setTraits(c.traits);
        terminal.setLightBackground(c.light);
        Console console(terminal.session());
        console.setColour(28);
        console.writeText("a");
        terminal.resumeDuringWait();
        terminal.type("k");
        console.waitForKey();
        console.writeText("b");
        console.setColour(15);
        console.writeText("c");
        console.flush();
        EXPECT_EQ(terminal.writes(), c.writes) << c.name;
    }
}

TEST(Resume, BeforeOutputTheColourGoesFirst) {
    MemoryTerminal terminal({80, 25}, {1, 1});
    Console console(terminal.session());
    // Nothing sent yet: nothing to send again.
    terminal.resume();
    console.writeText("a");
    console.setColour(12);
    terminal.type("k");
    console.waitForKey();
    terminal.resume();
    console.writeText("b");
    console.flush();
    EXPECT_EQ(terminal.writes(), (std::vector<std::string>{"\x1b[0;37ma", "\x1b[0;91mb"}));
}

}  // namespace
}  // namespace kadlemor
