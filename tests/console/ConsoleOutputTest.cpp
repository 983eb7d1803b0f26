/*
 * Checks what the console sends to a terminal and what it remembers of the screen, with an
 * in-memory terminal in place of a real one. A test builds a MemoryTerminal, opens a Console on
 * its session and drives it with text, colours, line ends and clears. Output collects in the
 * console until a flush or a key wait, so the byte checks flush or wait first, while checks of
 * cells, cursor and attribute read the model directly. The last test joins both sides by playing
 * the sent bytes back and comparing the result with the model.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RenderedScreen.h"
#include "console/Console.h"
#include "console/Screen.h"
#include "support/MemoryTerminal.h"

namespace kadlemor {
namespace {

using testing::MemoryTerminal;
using testing::expectTerminalShowsModel;

struct WrapCase {
    CellPosition at;
    ScreenSize size;
    CellPosition next;
    bool wrapped;
    bool scrolled;
};

TEST(WrapDecision, GlyphInTheLastColumnMovesToTheNextRowAtOnce) {
    // A wrap moves to the next row until the bottom one: {80, 24} leads to {1, 25}, but from {80,
    // 25} the row stays 25 and scrolled is set, as the contents move up instead. On a 1 by 1
    // screen the sole cell is both last column and bottom row, so its glyph wraps and scrolls.
    const WrapCase cases[] = {
        {{1, 1}, {80, 25}, {2, 1}, false, false},
        {{79, 1}, {80, 25}, {80, 1}, false, false},
        {{80, 1}, {80, 25}, {1, 2}, true, false},
        {{80, 24}, {80, 25}, {1, 25}, true, false},
        {{79, 25}, {80, 25}, {80, 25}, false, false},
        {{80, 25}, {80, 25}, {1, 25}, true, true},
        {{132, 50}, {132, 50}, {1, 50}, true, true},
        {{1, 1}, {1, 1}, {1, 1}, true, true},
    };
    for (const WrapCase& c : cases) {
        GlyphStep step = stepAfterGlyph(c.at, c.size);
        EXPECT_EQ(step.next.column, c.next.column) << c.at.column << "," << c.at.row;
        EXPECT_EQ(step.next.row, c.next.row) << c.at.column << "," << c.at.row;
        EXPECT_EQ(step.wrapped, c.wrapped) << c.at.column << "," << c.at.row;
        EXPECT_EQ(step.scrolled, c.scrolled) << c.at.column << "," << c.at.row;
    }
}

// A script for the console and the exact bytes it must produce. The start cursor belongs to the
// case because it decides where text wraps: from {79, 1} the text abc is split after b.
struct RenderCase {
    const char* name;
    CellPosition start;
    std::function<void(Console&)> run;
    std::string bytes;
};

TEST(ConsoleRendering, SendsTheExactSequences) {
    const RenderCase cases[] = {
        {"first colour resets, later ones send what changed", {1, 1},
         [](Console& c) {
             // Numbers above 15 blink: 28 is 12 with blinking, so B needs 91 and 5, and C, in the
             // same red, needs just 25 to stop it. D changes the foreground alone. E, number 16,
             // is blinking black, 30;5, and F undoes both with 37;25.
             c.setColour(15); c.writeText("A");
             c.setColour(28); c.writeText("B");
             c.setColour(12); c.writeText("C");
             c.setColour(15); c.writeText("D");
             c.setColour(16); c.writeText("E");
             c.setColour(7); c.writeText("F");
             c.setColour(9); c.writeText("G");
             c.setColour(10); c.writeText("H");
             c.setColour(6); c.writeText("I");
         },
         "\x1b[0;97mA\x1b[91;5mB\x1b[25mC\x1b[97mD\x1b[30;5mE\x1b[37;25mF\x1b[94mG\x1b[92mH\x1b[33mI"},
        {"a blinking first colour", {1, 1},
         [](Console& c) { c.setColour(28); c.writeText("x"); },
         "\x1b[0;91;5mx"},
        {"no colour when the attribute shows alike", {1, 1},
         [](Console& c) {
             // 28 and 44 both give attribute 0x8C, so b needs no sequence. The change to 12 and
             // back has no glyph in between, and a colour goes out with the next output that needs
             // it, so c needs none either.
             c.setColour(28); c.writeText("a");
             c.setColour(44); c.writeText("b");
             c.setColour(12); c.setColour(28); c.writeText("c");
         },
         "\x1b[0;91;5mabc"},
        {"setColour alone sends nothing, line ends carry no colour", {1, 1},
         [](Console& c) { c.writeText("a"); c.setColour(15); c.endLine(); c.endLine(); },
         "\x1b[0;37ma\r\n\r\n"},
        {"a glyph in the last column is followed by CR LF", {79, 1},
         [](Console& c) { c.writeText("abc"); },
         "\x1b[0;37mab\r\nc"},
        {"the wrap on the bottom row is the same CR LF", {80, 25},
         [](Console& c) { c.writeText("z"); c.endLine(); },
         "\x1b[0;37mz\r\n\r\n"},
        {"BS moves left, but not out of column 1", {1, 1},
         [](Console& c) { c.writeText("\b"); c.writeText("a\b\b"); },
         "\x1b[0;37ma\b"},
        {"clear sends the colour first, then home and erase", {5, 5},
         [](Console& c) { c.setColour(9); c.clearScreen(); c.writeText("x"); c.clearScreen(); },
         "\x1b[0;94m\x1b[H\x1b[2Jx\x1b[H\x1b[2J"},
        {"box characters as UTF-8", {1, 1},
         [](Console& c) { c.writeText("\xC9\xCD\xBB\x82"); },
         "\x1b[0;37m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xC3\xA9"},
        {"control bytes other than CR, LF, BS show as pictures, never raw", {1, 1},
         [](Console& c) { c.writeText(std::string("\x01\x07\x1b\x00", 4)); },
         std::string("\x1b[0;37m\xE2\x98\xBA\xE2\x80\xA2\xE2\x86\x90 ")},
    };
    for (const RenderCase& c : cases) {
        MemoryTerminal terminal({80, 25}, c.start);
        Console console(terminal.session());
        c.run(console);
        console.flush();
        EXPECT_EQ(terminal.output(), c.bytes) << c.name;
    }
}

// On a terminal whose own background is light the run shows the PC's black
// screen: black goes out with the first colour, whatever sends it (a glyph,
// the clear, a line feed that may scroll), and stays; later colours change
// only what changed, as on a dark terminal.
TEST(ConsoleRendering, LightTerminalGetsTheBlackScreenFromTheFirstColour) {
    const RenderCase cases[] = {
        {"first colour resets to black, later ones send what changed", {1, 1},
         [](Console& c) {
             // The same steps as on a dark terminal, up to G. 40 stands once, beside the reset in
             // the first sequence; the later ones leave the background alone, so it stays in
             // force.
             c.setColour(15); c.writeText("A");
             c.setColour(28); c.writeText("B");
             c.setColour(12); c.writeText("C");
             c.setColour(15); c.writeText("D");
             c.setColour(16); c.writeText("E");
             c.setColour(7); c.writeText("F");
             c.setColour(9); c.writeText("G");
         },
         "\x1b[0;40;97mA\x1b[91;5mB\x1b[25mC\x1b[97mD\x1b[30;5mE\x1b[37;25mF\x1b[94mG"},
        {"a blinking first colour", {1, 1},
         [](Console& c) { c.setColour(28); c.writeText("x"); },
         "\x1b[0;40;91;5mx"},
        {"the clear as the first output fills with black", {5, 5},
         [](Console& c) { c.setColour(9); c.clearScreen(); c.writeText("x"); c.clearScreen(); },
         "\x1b[0;40;94m\x1b[H\x1b[2Jx\x1b[H\x1b[2J"},
        {"a line feed as the first output scrolls in black", {1, 25},
         [](Console& c) { c.endLine(); c.writeText("a"); c.endLine(); },
         "\r\x1b[0;40;37m\na\r\n"},
        {"the wrap on the bottom row scrolls in black", {80, 25},
         [](Console& c) { c.writeText("z"); c.endLine(); },
         "\x1b[0;40;37mz\r\n\r\n"},
        {"a carriage return and a backspace show no background", {3, 1},
         [](Console& c) { c.writeText("\r\b"); c.writeText("a"); },
         "\r\x1b[0;40;37ma"},
    };
    for (const RenderCase& c : cases) {
        MemoryTerminal terminal({80, 25}, c.start);
        terminal.setLightBackground(true);
        Console console(terminal.session());
        c.run(console);
        console.flush();
        EXPECT_EQ(terminal.output(), c.bytes) << c.name;
    }
}

TEST(ConsoleRendering, AsciiStandInsOutsideUtf8) {
    // The last argument turns UTF-8 off. Double corners become +, the double horizontal line =,
    // the single lines | and -, while 0x82 and the escape byte come out as ?.
    MemoryTerminal terminal({80, 25}, {1, 1}, false);
    Console console(terminal.session());
    console.writeText("\xC9\xCD\xBB\xB3\xC4\x82\x1b");
    console.flush();
    EXPECT_EQ(terminal.output(), "\x1b[0;37m+=+|-??");
    // The cells keep the code-page-437 bytes.
    EXPECT_EQ(console.cell(1, 1).character, 0xC9);
}

// Output goes out when the program is about to wait, in one write, and not
// before.
TEST(ConsoleRendering, OneWritePerWait) {
    MemoryTerminal terminal({80, 25}, {1, 1});
    Console console(terminal.session());
    // The screen is taken as found.
    EXPECT_EQ(terminal.writeCount(), 0u);
    console.writeText(std::string(200, 'x'));
    console.endLine();
    console.clearScreen();
    console.setColour(12);
    // An empty text has no glyph to colour, so the change to 12 goes out with y, after the clear's
    // sequences.
    console.writeText("");
    console.writeText("y");
    EXPECT_EQ(terminal.writeCount(), 0u);

    terminal.pressTwoPart(72);
    console.waitForKey();
    ASSERT_EQ(terminal.writeCount(), 1u);
    const std::string firstWrite = "\x1b[0;37m" + std::string(80, 'x') + "\r\n" + std::string(80, 'x') + "\r\n" +
                                   std::string(40, 'x') + "\r\n\x1b[H\x1b[2J\x1b[91my";
    EXPECT_EQ(terminal.output(), firstWrite);
    // Nothing pending: the next waits write nothing, the kept scan code
    // waits for nothing at all.
    EXPECT_EQ(console.waitForKey(), 72);
    terminal.type("k");
    console.waitForKey();
    console.flush();
    EXPECT_EQ(terminal.writeCount(), 1u);

    console.writeText("z");
    console.flush();
    console.flush();
    // The second flush finds nothing pending and makes no empty write. z carries no sequence, as
    // colour 12 is still in force from y.
    EXPECT_EQ(terminal.writes(), (std::vector<std::string>{firstWrite, "z"}));
}

TEST(ConsoleScreen, EightyCharactersThenEndLineLeaveAnEmptyRow) {
    MemoryTerminal terminal({80, 25}, {1, 1});
    Console console(terminal.session());
    // The 80th glyph wraps at once, so the cursor is already in row 2 when the line end comes and
    // moves it to row 3.
    console.writeText(std::string(80, '#'));
    EXPECT_EQ(console.cursor().column, 1);
    EXPECT_EQ(console.cursor().row, 2);
    console.endLine();
    EXPECT_EQ(console.cursor().column, 1);
    EXPECT_EQ(console.cursor().row, 3);
    EXPECT_EQ(console.cell(80, 1).character, '#');
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(console.cell(column, 2).character, ' ');
    }
}

TEST(ConsoleScreen, LineEndOnTheBottomRowScrollsInTheCurrentAttribute) {
    MemoryTerminal terminal({80, 25}, {1, 24});
    Console console(terminal.session());
    console.writeText("top");
    console.endLine();
    console.setColour(12);
    console.writeText("bottom");
    console.setColour(25);
    // Row 25 has no row below, so the contents move up: top from row 24 to 23, bottom from 25 to
    // 24, both in the attributes they were written with. The new row is blank in the attribute in
    // force, 0x89 for colour 25.
    console.endLine();
    EXPECT_EQ(console.cursor().row, 25);
    EXPECT_EQ(console.cursor().column, 1);
    EXPECT_EQ(console.cell(1, 23).character, 't');
    EXPECT_EQ(console.cell(1, 23).attribute, 7);
    EXPECT_EQ(console.cell(1, 24).character, 'b');
    EXPECT_EQ(console.cell(1, 24).attribute, 12);
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(console.cell(column, 25).character, ' ');
        EXPECT_EQ(console.cell(column, 25).attribute, 0x89);
    }
    // The wrap from the last column of the bottom row scrolls just the same.
    console.writeText(std::string(80, '-'));
    EXPECT_EQ(console.cell(80, 24).character, '-');
    EXPECT_EQ(console.cell(1, 25).character, ' ');
    EXPECT_EQ(console.cursor().row, 25);
}

TEST(ConsoleScreen, AStartCursorOutsideTheScreenIsPulledIn) {
    MemoryTerminal terminal({80, 25}, {200, 0});
    Console console(terminal.session());
    EXPECT_EQ(console.cursor().column, 80);
    EXPECT_EQ(console.cursor().row, 1);
    console.writeText("ab");
    EXPECT_EQ(console.cell(80, 1).character, 'a');
    EXPECT_EQ(console.cell(1, 2).character, 'b');
}

TEST(ConsoleScreen, BackspaceStopsInColumnOneAndErasesNothing) {
    MemoryTerminal terminal({80, 25}, {80, 3});
    Console console(terminal.session());
    console.writeText("ab");  // 'a' in column 80, 'b' in column 1 of row 4
    // The first backspace goes from column 2 to 1. The other two stay there and do not climb back
    // to row 3, where the text began.
    console.writeText("\b\b\b");
    EXPECT_EQ(console.cursor().column, 1);
    EXPECT_EQ(console.cursor().row, 4);
    EXPECT_EQ(console.cell(1, 4).character, 'b');
    EXPECT_EQ(console.cell(80, 3).character, 'a');
}

TEST(ConsoleScreen, ColourNumbersKeepTheBackground) {
    struct Case {
        std::uint8_t colour;
        std::uint8_t attribute;
    };
    // The low four bits give the foreground, and a number above 15 sets the blink bit 0x80: 44 is
    // 0x2C, so 0x0C with 0x80 makes 0x8C. The cases share one console, so 12 after 28 also shows
    // that blinking is switched off again.
    const Case cases[] = {{28, 0x8C}, {12, 0x0C}, {16, 0x80}, {44, 0x8C}, {15, 0x0F}, {255, 0x8F}, {0, 0x00}};
    MemoryTerminal terminal;
    Console console(terminal.session());
    for (const Case& c : cases) {
        console.setColour(c.colour);
        EXPECT_EQ(console.attribute(), c.attribute) << int{c.colour};
    }
}

TEST(ConsoleScreen, ClearBlanksEveryCellInTheAttributeAndGoesHome) {
    MemoryTerminal terminal({80, 25}, {10, 10});
    Console console(terminal.session());
    console.writeText("text");
    console.setColour(15);
    console.clearScreen();
    EXPECT_EQ(console.cursor().column, 1);
    EXPECT_EQ(console.cursor().row, 1);
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // ASSERT stops at the first wrong cell; with EXPECT one bad clear could report 4000
            // failures, two for each of 2000 cells.
            ASSERT_EQ(console.cell(column, row).character, ' ');
            ASSERT_EQ(console.cell(column, row).attribute, 15);
        }
    }
}

// The bytes sent, played back on a terminal without autowrap, give the
// console's own cells and cursor: wraps, scrolls, backspaces, clears and
// colour changes all land where the model says.
TEST(ConsoleRendering, TerminalShowsWhatTheModelHolds) {
    const CellPosition start{70, 23};
    for (bool utf8 : {true, false}) {
        MemoryTerminal terminal({80, 25}, start, utf8);
        Console console(terminal.session());
        console.setColour(28);
        console.writeText("0123456789ABCDEF");
        console.setColour(15);
        console.writeText("\xC9\xCD\xCD\xBB");
        console.endLine();
        for (int i = 0; i < 3; ++i) {
            console.setColour(static_cast<std::uint8_t>(9 + i));
            // 85 glyphs are 5 more than a row, so the three runs begin in columns 1, 6 and 11, and
            // each wraps on the bottom row with a scroll.
            console.writeText(std::string(85, static_cast<char>('a' + i)));
        }
        // The cursor is in column 16 here. Two steps back put X and Y over the c glyphs in columns
        // 14 and 15, and the carriage return lets > overwrite column 1.
        console.writeText("\b\bXY\r>");
        console.endLine();
        console.endLine();
        console.writeText(std::string(80, '='));
        console.flush();
        if (utf8) {
            expectTerminalShowsModel(console, terminal.output(), start);
        } else {
            testing::RenderedScreen screen(console.size(), start);
            screen.play(terminal.output());
            EXPECT_EQ(screen.cursor().row, console.cursor().row);
            EXPECT_EQ(screen.cursor().column, console.cursor().column);
            EXPECT_EQ(screen.at(1, 24).glyph, U'=');
        }
    }
    // After a clear every cell shows the background in force: the
    // terminal's own, or on a light terminal black, through scrolls too.
    for (bool light : {false, true}) {
        MemoryTerminal terminal({80, 25}, start);
        terminal.setLightBackground(light);
        Console console(terminal.session());
        console.writeText("before");
        console.setColour(12);
        console.clearScreen();
        console.writeText("after the clear");
        console.setColour(15);
        console.endLine();
        console.writeText("next");
        for (int i = 0; i < 30; ++i) {
            // Colours 9 to 11 take turns, and every fifth line blinks: i = 5 gives 9 + 2 + 16 =
            // 27.
            console.setColour(static_cast<std::uint8_t>(9 + i % 3 + (i % 5 == 0 ? 16 : 0)));
            // Lengths run from 0 to 203 glyphs, so the first line is empty and from i = 12, with
            // 84 glyphs, the lines wrap.
            console.writeText(std::string(static_cast<std::size_t>(i * 7), static_cast<char>('a' + i % 26)));
            console.endLine();
        }
        console.flush();
        SCOPED_TRACE(light ? "light" : "dark");
        expectTerminalShowsModel(console, terminal.output(), start, light);
    }
}

}  // namespace
}  // namespace kadlemor
