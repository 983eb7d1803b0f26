#include "web/WebTerminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/ScriptedHost.h"

namespace kadlemor {
namespace {

using testing::HostExited;
using testing::ScriptedHost;

constexpr std::string_view autowrapOff = "\x1b[?7l";
constexpr std::string_view cursorQuery = "\x1b[6n\x1b[c";
constexpr std::string_view startQuery = "\x1b[6n\x1b]11;?\x1b\\\x1b[c";
constexpr std::string_view answers = "\x1b[5;10R\x1b[?1;2c";

// The keys readKey gives for the bytes the terminal sent, until none is left.
std::vector<Key> keysOf(WebTerminal& terminal) {
    std::vector<Key> keys;
    Key key;
    while (terminal.keyQueued() && terminal.readKey(key) == KeyResult::key) {
        keys.push_back(key);
    }
    return keys;
}

TEST(WebTerminal, StartsLikeALinuxTerminalAndTakesTheCursorFromTheAnswer) {
    ScriptedHost host;
    host.send(3, "ab");
    host.send(5, std::string(answers));
    WebTerminal terminal(host);
    EXPECT_EQ(host.output(), autowrapOff);

    const CellPosition start = terminal.startCursor();
    EXPECT_EQ(start.column, 10);
    EXPECT_EQ(start.row, 5);
    EXPECT_EQ(host.output(), std::string(autowrapOff) + std::string(startQuery));
    EXPECT_EQ(host.now(), 5) << "the answer ends the wait";
    // Asked once: the start is kept.
    EXPECT_EQ(terminal.startCursor().column, 10);
    EXPECT_FALSE(terminal.lightBackground());
    EXPECT_EQ(host.output().size(), autowrapOff.size() + startQuery.size());

    // Keys typed before the answer are kept, in order; the answer is no key.
    const std::vector<Key> keys = keysOf(terminal);
    ASSERT_EQ(keys.size(), 2U);
    EXPECT_EQ(keys[0].code, 'a');
    EXPECT_EQ(keys[1].code, 'b');
}

TEST(WebTerminal, WithoutAnAnswerTheStartIsTheBottomRowAfterTheReplyWait) {
    ScriptedHost host;
    host.setSize({100, 40});
    host.send(900, "x");
    WebTerminal terminal(host);
    const CellPosition start = terminal.startCursor();
    EXPECT_EQ(start.column, 1);
    EXPECT_EQ(start.row, 40);
    EXPECT_EQ(host.now(), 200);
    EXPECT_EQ(terminal.size().columns, 100);
}

// A page that gives no usable size for either side gets the PC's 80 by 25;
// a usable one is taken as it is, up to the largest side.
TEST(WebTerminal, ASizeThePageCannotTellIsThePcsScreen) {
    struct Case {
        ScreenSize given;
        int columns;
        int rows;
    } const cases[] = {
        {{0, 0}, 80, 25},   {{100, 0}, 80, 25},  {{0, 40}, 80, 25},      {{-3, 30}, 80, 25},
        {{100, -1}, 80, 25}, {{1, 1}, 1, 1},     {{5000, 30}, 4096, 30}, {{100, 40}, 100, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.given.columns) + "x" + std::to_string(c.given.rows));
        ScriptedHost host;
        host.setSize(c.given);
        WebTerminal terminal(host);
        EXPECT_EQ(terminal.size().columns, c.columns);
        EXPECT_EQ(terminal.size().rows, c.rows);
    }
}

TEST(WebTerminal, TheBackgroundComesFromTheSameStartQuery) {
    struct Case {
        const char* what;
        std::string answers;
        bool light;
    };
    const std::vector<Case> cases = {
        {"the page's black", "\x1b[1;1R\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[?1;2c", false},
        {"white, ended by BEL", "\x1b[1;1R\x1b]11;rgb:ffff/ffff/ffff\x07\x1b[?1;2c", true},
        {"light grey in two digits", "\x1b[1;1R\x1b]11;rgb:c0/c0/c0\x1b\\\x1b[?1;2c", true},
        {"dark grey", "\x1b[1;1R\x1b]11;rgb:4040/4040/4040\x1b\\\x1b[?1;2c", false},
        {"no colour answer", "\x1b[1;1R\x1b[?1;2c", false},
        {"a malformed colour answer", "\x1b[1;1R\x1b]11;white\x1b\\\x1b[?1;2c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHost host;
        host.send(2, c.answers);
        WebTerminal terminal(host);
        // Either call asks; the other takes the same answer.
        EXPECT_EQ(terminal.lightBackground(), c.light);
        EXPECT_EQ(terminal.startCursor().row, 1);
        EXPECT_EQ(host.output(), std::string(autowrapOff) + std::string(startQuery));
        EXPECT_FALSE(terminal.keyQueued()) << "no answer becomes a key";
    }
}

TEST(WebTerminal, AnAnswerBeyondTheScreenIsHeldInside) {
    ScriptedHost host;
    host.send(1, "\x1b[99;300R\x1b[?1;2c");
    WebTerminal terminal(host);
    const CellPosition start = terminal.startCursor();
    EXPECT_EQ(start.column, 80);
    EXPECT_EQ(start.row, 25);
}

TEST(WebTerminal, BytesFromThePageBecomePcKeys) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::pair<int, int>> keys;  // code, scan
    };
    const std::vector<Case> cases = {
        {"Enter", "\r", {{13, 0}}},
        {"Backspace as the page sends it", "\x7f", {{8, 0}}},
        {"a cursor key", "\x1b[A", {{0, 72}}},
        {"a function key", "\x1bOP", {{0, 59}}},
        {"Alt and a letter", "\x1bx", {{0, 45}}},
        {"a letter with its code-page-437 code", "\xc3\xa9", {{130, 0}}},
        {"a character code page 437 lacks", "\xe2\x82\xac" "1", {{'1', 0}}},
        {"control keys keep their codes", "\x01\x04\x06\x13\x1a", {{1, 0}, {4, 0}, {6, 0}, {19, 0}, {26, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHost host;
        WebTerminal terminal(host);
        host.send(10, c.bytes);
        std::vector<std::pair<int, int>> keys;
        Key key;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            ASSERT_EQ(terminal.readKey(key), KeyResult::key);
            keys.emplace_back(key.code, key.scan);
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_FALSE(terminal.keyQueued());
    }
}

TEST(WebTerminal, EscAloneIsEscOnceItsTimeIsUp) {
    ScriptedHost host;
    WebTerminal terminal(host);
    host.send(100, "\x1b");
    Key key;
    ASSERT_EQ(terminal.readKey(key), KeyResult::key);
    EXPECT_EQ(key.code, 27);
    EXPECT_EQ(host.now(), 150);
}

TEST(WebTerminal, CtrlCIsTheBreakKeyAndNeverAKey) {
    ScriptedHost host;
    WebTerminal terminal(host);
    host.send(10, "1\x03");
    Key key;
    // The key typed before it comes first, as on Linux.
    ASSERT_EQ(terminal.readKey(key), KeyResult::key);
    EXPECT_EQ(key.code, '1');
    EXPECT_TRUE(terminal.takeBreakRequest());
    EXPECT_FALSE(terminal.takeBreakRequest());

    host.send(20, "\x03");
    EXPECT_EQ(terminal.readKey(key), KeyResult::interrupted);
    EXPECT_TRUE(terminal.takeBreakRequest());
    EXPECT_FALSE(terminal.keyQueued());
}

TEST(WebTerminal, KeysTypedAheadAreHandedOverAsARun) {
    ScriptedHost host;
    WebTerminal terminal(host);
    host.send(10, "abc\x1b[Ad");
    Key key;
    ASSERT_EQ(terminal.readKey(key), KeyResult::key);
    EXPECT_EQ(key.code, 'a');
    Key run[3];
    ASSERT_EQ(terminal.takeQueuedKeys(run, 3), 3u);
    EXPECT_EQ(run[0].code, 'b');
    EXPECT_EQ(run[1].code, 'c');
    EXPECT_EQ(run[2].code, 0);
    EXPECT_EQ(run[2].scan, 72);  // cursor up
    ASSERT_EQ(terminal.takeQueuedKeys(run, 3), 1u);
    EXPECT_EQ(run[0].code, 'd');
    EXPECT_EQ(terminal.takeQueuedKeys(run, 3), 0u) << "taking a run never waits";
}

TEST(WebTerminal, DiscardedTypeaheadIsGone) {
    ScriptedHost host;
    WebTerminal terminal(host);
    host.send(10, "12\x1b[");
    host.send(20, "3");
    Key key;
    ASSERT_EQ(terminal.readKey(key), KeyResult::key);
    terminal.discardTypeahead();
    EXPECT_TRUE(host.inputDiscarded());
    EXPECT_FALSE(terminal.keyQueued());
    // The unfinished sequence went too: the next byte is a key of its own.
    ASSERT_EQ(terminal.readKey(key), KeyResult::key);
    EXPECT_EQ(key.code, '3');
}

TEST(WebTerminal, ANewSizeWakesTheWaitAndTheCursorIsAskedAgain) {
    ScriptedHost host;
    host.send(1, std::string(answers));
    WebTerminal terminal(host);
    terminal.startCursor();
    ScreenSize size;
    std::optional<CellPosition> cursor;
    EXPECT_FALSE(terminal.takeResize(size, cursor));

    host.setSize({132, 5000});
    Key key;
    EXPECT_EQ(terminal.readKey(key), KeyResult::interrupted);
    host.clearOutput();
    host.send(host.now() + 50, "\x1b[3;7R\x1b[?1;2c");
    ASSERT_TRUE(terminal.takeResize(size, cursor));
    EXPECT_EQ(size.columns, 132);
    EXPECT_EQ(size.rows, 4096) << "held to the largest side";
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->column, 7);
    EXPECT_EQ(cursor->row, 3);
    EXPECT_EQ(host.output(), cursorQuery) << "the background is not asked again";
    EXPECT_FALSE(terminal.takeResize(size, cursor));
}

// A page made only wider, or only taller, is resized all the same.
TEST(WebTerminal, ANewWidthAloneOrHeightAloneIsANewSize) {
    const ScreenSize cases[] = {{100, 25}, {80, 40}};
    for (const ScreenSize& now : cases) {
        SCOPED_TRACE(std::to_string(now.columns) + " by " + std::to_string(now.rows));
        ScriptedHost host;
        host.send(1, std::string(answers));
        WebTerminal terminal(host);
        terminal.startCursor();
        host.setSize(now);
        Key key;
        EXPECT_EQ(terminal.readKey(key), KeyResult::interrupted);
        host.send(host.now() + 50, "\x1b[3;7R\x1b[?1;2c");
        ScreenSize size;
        std::optional<CellPosition> cursor;
        ASSERT_TRUE(terminal.takeResize(size, cursor));
        EXPECT_EQ(size.columns, now.columns);
        EXPECT_EQ(size.rows, now.rows);
    }
}

TEST(WebTerminal, TheEndSendsTheEndSequenceThenEndsWithTheStatus) {
    ScriptedHost host;
    WebTerminal terminal(host);
    host.clearOutput();
    try {
        terminal.endProgram(255);
        FAIL() << "endProgram returned";
    } catch (const HostExited& e) {
        EXPECT_EQ(e.status, 255);
    }
    EXPECT_EQ(host.output(), "\x1b[0m\x1b[?7h\x1b[?25h");
}

}  // namespace
}  // namespace kadlemor
