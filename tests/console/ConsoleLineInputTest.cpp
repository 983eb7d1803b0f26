#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderedScreen.h"
#include "console/Console.h"
#include "support/ConsoleRows.h"
#include "support/MemoryTerminal.h"
#include "support/Text.h"

namespace kadlemor {
namespace {

using testing::KeyboardExhausted;
using testing::MemoryTerminal;
using testing::screenRow;
using testing::ProgramEnded;

// The line as stored, read back a character at a time up to its CR LF.
std::string typedLine(Console& console) {
    std::string line;
    for (std::uint8_t c = console.readCharacter(); c != 13; c = console.readCharacter()) {
        line += static_cast<char>(c);
    }
    EXPECT_EQ(console.readCharacter(), 10);
    return line;
}

struct LineCase {
    const char* name;
    std::vector<std::string> lines;  // keys of each line, Enter included
    std::string line;                // the last line as stored
    std::string shown;               // its row on the screen
};

// Keys, one line after the other, each taken as a read takes it; the last
// line is checked in the buffer and on the screen.
TEST(LineInput, EditingKeys) {
    const std::string full(126, 'm');
    const LineCase cases[] = {
        {"Backspace removes from the line and the screen", {"abc\b\bX\r"}, "aX", "aX"},
        {"Backspace on an empty line does nothing", {"\b\b\x13" "ab\r"}, "ab", "ab"},
        {"Ctrl-S is Backspace", {"ab\x13\r"}, "a", "a"},
        {"Esc removes the whole typed text", {"abc\x1b" "d\r"}, "d", "d"},
        {"Ctrl-A is Esc", {"abc\x01\r"}, "", ""},
        {"control keys are ignored", {"a\tb\x1a\x03\x1c\x02\r"}, "ab", "ab"},
        {"the 127th printable key is ignored", {full + "xyz\r"}, full, full.substr(0, 80)},
        {"bytes above 127 are characters", {"\x82\xFF\r"}, "\x82\xFF", "\x82\xFF"},
        {"Ctrl-F types the previous line again", {"12\r", "\x06\r"}, "12", "12"},
        {"Ctrl-F goes on behind typed text", {"1234\r", "ab\x06\r"}, "ab34", "ab34"},
        {"Ctrl-F types the blanks of the previous line too", {"1 2  3\r", "\x06\r"}, "1 2  3", "1 2  3"},
        {"Ctrl-D recalls a blank like any character", {"a b\r", "\x04\x04x\r"}, "a x", "a x"},
        {"Ctrl-D takes one character and stops at the old line end",
         {"12\r", "\x04\x04\x04\x04\r"}, "12", "12"},
        {"recall brings back what Backspace removed", {"123456\r", "ab\b\x04\x04\r"}, "ab3", "ab3"},
        {"recall reaches as far as the longer typed text", {"ab\r", "abcde\b\b\b\x06\r"}, "abcde", "abcde"},
        {"recall stops at the CR of a shorter line", {"abcdef\r", "xy\r", "\x06\r"}, "xy", "xy"},
        {"recall after Esc", {"hello\r", "wor\x1b\x06\r"}, "worlo", "worlo"},
        {"a recalled full line stays at 126", {full + "\r", "\x06z\r"}, full, full.substr(0, 80)},
        {"nothing to recall before the first line", {"\x06\x04\r"}, "", ""},
    };
    for (const LineCase& c : cases) {
        MemoryTerminal terminal({80, 25}, {1, 1});
        Console console(terminal.session());
        for (const std::string& keys : c.lines) {
            terminal.type(keys);
            if (&keys != &c.lines.back()) {
                console.discardRestOfLine();  // takes one whole line
            }
        }
        EXPECT_EQ(typedLine(console), c.line) << c.name;
        const int lastRow = console.cursor().row - 1 - (c.line.size() >= 80 ? 1 : 0);
        EXPECT_EQ(screenRow(console, lastRow), c.shown) << c.name;
        EXPECT_EQ(terminal.keysLeft(), 0u) << c.name;
    }
}

// On a row wide enough for a whole line, Esc and Ctrl-A erase every one of
// its 126 characters from the screen, each with BS, blank, BS.
TEST(LineInput, EscErasesAFullLineOnOneRow) {
    for (const char* key : {"\x1b", "\x01"}) {
        MemoryTerminal terminal({200, 25}, {1, 1});
        Console console(terminal.session());
        terminal.type(std::string(126, 'm'));
        terminal.type(key);
        terminal.type("d\r");
        console.discardRestOfLine();
        EXPECT_EQ(typedLine(console), "d");
        EXPECT_EQ(screenRow(console, 1), "d");
        console.flush();
        const std::string& out = terminal.output();
        EXPECT_NE(out.find(testing::repeated("\b \b", 126) + "d"), std::string::npos);
    }
}

TEST(LineInput, CursorAndFunctionKeysAreIgnored) {
    MemoryTerminal terminal({80, 25}, {1, 1});
    Console console(terminal.session());
    terminal.type("4");
    terminal.pressTwoPart(75);   // Left
    terminal.pressTwoPart(83);   // Delete
    terminal.pressTwoPart(59);   // F1
    terminal.press(Key{0, 0});
    terminal.type("2\r");
    EXPECT_EQ(console.readWholeNumber(), 42);
    EXPECT_EQ(screenRow(console, 1), "42");
}

// The erase echo is BS, blank, BS: it cannot go back across a row boundary,
// so a character left on the row above stays on the screen.
TEST(LineInput, BackspaceDoesNotCrossARowBoundary) {
    const CellPosition start{1, 1};
    MemoryTerminal terminal({80, 25}, start);
    Console console(terminal.session());
    terminal.type(std::string(81, 'a') + "\b\b\r");
    console.discardRestOfLine();
    EXPECT_EQ(typedLine(console), std::string(79, 'a'));
    EXPECT_EQ(screenRow(console, 1), std::string(80, 'a'));
    EXPECT_EQ(screenRow(console, 2), "");
    EXPECT_EQ(console.cursor().row, 3);
    console.flush();
    testing::expectTerminalShowsModel(console, terminal.output(), start);
}

TEST(LineInput, EachKeyIsEchoedAtOnce) {
    MemoryTerminal terminal({80, 25}, {1, 1});
    Console console(terminal.session());
    console.setColour(15);
    terminal.type("ab\b\t\r");
    console.discardRestOfLine();
    // Each echo goes out before the next key is read: a, b and the erase;
    // the ignored Tab writes nothing. Enter's echo waits for the next wait.
    EXPECT_EQ(terminal.writes(), (std::vector<std::string>{"\x1b[0;97ma", "b", "\b \b"}));
    console.flush();
    EXPECT_EQ(terminal.output(), "\x1b[0;97ma" "b" "\b \b" "\r\n");
    EXPECT_EQ(terminal.writeCount(), 4u);
}

TEST(LineInput, KeysTypedAheadAreEchoedWithTheNextWait) {
    MemoryTerminal terminal({80, 25}, {1, 1});
    Console console(terminal.session());
    console.setColour(15);
    console.writeText("P: ");
    // A whole answer arrived in one read: taking its keys is no wait, so
    // nothing goes out until the program waits for the next key.
    terminal.typeAhead("12\r");
    EXPECT_EQ(console.readWholeNumber(), 12);
    console.discardRestOfLine();
    EXPECT_EQ(terminal.writeCount(), 0u);
    console.writeText("Q: ");
    terminal.type("x");
    console.waitForKey();
    EXPECT_EQ(terminal.writes(), (std::vector<std::string>{"\x1b[0;97mP: 12\r\nQ: "}));
}

// Keys typed ahead are taken as a run; what the console shows and reads
// must be what the same keys give typed one at a time.
TEST(LineInput, ARunTypedAheadGivesWhatSingleKeysGive) {
    const std::string full(126, 'w');
    std::string pairs;
    for (int i = 0; i < 40; ++i) {
        pairs += "\x01\x06";  // Ctrl-A, Ctrl-F: erase all, recall all
    }
    struct RunCase {
        const char* name;
        std::string keys;
        std::vector<std::string> lines;  // each line read, Enter excluded
        std::uint8_t nextKey;            // the key after the last line
    };
    const RunCase cases[] = {
        {"two lines in one run", "12 a\r34\rz", {"12 a", "34"}, 'z'},
        {"erase and recall beyond one echo's room", full + "\r" + pairs + "\rq", {full, full}, 'q'},
        {"a two-part key inside the run", std::string("ab\0", 3) + "c\r" + "k", {"abc"}, 'k'},
        {"a full line drops the rest of the run", full + "xyz\b!\r" + "n", {full.substr(0, 125) + "!"}, 'n'},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string outputs[2];
        for (int ahead = 0; ahead < 2; ++ahead) {
            MemoryTerminal terminal({80, 25}, {1, 1});
            Console console(terminal.session());
            console.setColour(14);
            for (char k : c.keys) {
                const std::string key(1, k);
                if (ahead == 1) {
                    terminal.typeAhead(key);
                } else {
                    terminal.type(key);
                }
            }
            for (const std::string& line : c.lines) {
                console.discardRestOfLine();
                EXPECT_EQ(typedLine(console), line);
            }
            EXPECT_EQ(console.waitForKey(), c.nextKey);
            EXPECT_EQ(terminal.keysLeft(), 0u);
            console.flush();
            outputs[ahead] = terminal.output();
            testing::expectTerminalShowsModel(console, terminal.output(), {1, 1});
        }
        EXPECT_EQ(outputs[1], outputs[0]);
    }
}

TEST(BreakKey, PendingBeforeARunTypedAheadEchoesNoneOfIt) {
    MemoryTerminal terminal({80, 25}, {1, 1});
    Console console(terminal.session());
    console.writeText("P: ");
    terminal.typeAhead("12\r");
    terminal.requestBreak();
    try {
        console.readWholeNumber();
        FAIL() << "the break key did not end the program";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 255);
    }
    EXPECT_EQ(terminal.output(), "\x1b[0;37mP: ^C\r\n");
    EXPECT_TRUE(terminal.typeaheadDiscarded());
}

struct BreakCase {
    const char* name;
    void (*script)(MemoryTerminal&, Console&);
    std::string output;  // from the start
};

TEST(BreakKey, EndsWithCaretCAndStatus255) {
    const BreakCase cases[] = {
        {"during a key wait",
         [](MemoryTerminal& t, Console& c) {
             t.pressBreak();
             t.type("x");
             c.waitForKey();
         },
         "\x1b[0;37m^C\r\n"},
        {"during a line input, in the current colour",
         [](MemoryTerminal& t, Console& c) {
             c.setColour(12);
             t.type("12");
             t.pressBreak();
             t.type("3\r");
             c.readWholeNumber();
         },
         "\x1b[0;91m12^C\r\n"},
        {"pending when a key is taken: the key is not echoed",
         [](MemoryTerminal& t, Console& c) {
             t.type("12");
             t.requestBreak();
             t.type("3\r");
             c.readWholeNumber();
         },
         "\x1b[0;37m^C\r\n"},
        {"after a text write",
         [](MemoryTerminal& t, Console& c) {
             t.type("later");
             t.requestBreak();
             c.writeText("hi");
         },
         "\x1b[0;37mhi^C\r\n"},
        {"after a line end",
         [](MemoryTerminal& t, Console& c) {
             t.requestBreak();
             c.endLine();
         },
         "\r\n\x1b[0;37m^C\r\n"},
        {"on a kept scan code",
         [](MemoryTerminal& t, Console& c) {
             t.pressTwoPart(72);
             c.waitForKey();
             t.requestBreak();
             c.waitForKey();
         },
         "\x1b[0;37m^C\r\n"},
        {"not in a dropped write, but at the next key",
         [](MemoryTerminal& t, Console& c) {
             t.type("x\rk");
             c.readWholeNumber();
             t.requestBreak();
             c.writeText("dropped");
             c.endLine();
             c.setColour(15);
             c.waitForKey();
         },
         "\x1b[0;37mx\r\n\x1b[97m^C\r\n"},
    };
    for (const BreakCase& c : cases) {
        MemoryTerminal terminal({80, 25}, {1, 1});
        Console console(terminal.session());
        try {
            c.script(terminal, console);
            ADD_FAILURE() << c.name << ": the program went on";
        } catch (const ProgramEnded& ended) {
            EXPECT_EQ(ended.status, 255) << c.name;
        } catch (const KeyboardExhausted&) {
            ADD_FAILURE() << c.name << ": waited for a key";
        }
        EXPECT_EQ(terminal.output(), c.output) << c.name;
        EXPECT_TRUE(terminal.typeaheadDiscarded()) << c.name;
        EXPECT_EQ(terminal.keysLeft(), 0u) << c.name;
    }
}

}  // namespace
}  // namespace kadlemor
