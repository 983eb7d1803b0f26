/*
 * Runs a terminal session over the web link against a scripted page, covering the start-up
 * queries, the size, key decoding, the break key and the closing bytes. Input queued with send
 * reaches the session through the link, and what the program sends collects in the host's output.
 * The scripted clock moves only during waits, so now() tells how long the session waited. Once the
 * input is used up, a wait without a timeout throws InputExhausted, which the tests take as proof
 * that no further key was pending.
 */
#include "web/WebTerminal.h"

#include <gtest/gtest.h>

#include "console/TerminalSession.h"

#include <string>
#include <vector>

#include "web/ScriptedHost.h"

namespace kadlemor {
namespace {

using testing::HostExited;
using testing::InputExhausted;
using testing::ScriptedHost;

constexpr std::string_view autowrapOff = "\x1b[?7l";
// The first query asks for the cursor position, the second for the device attributes. Terminals
// answer in order, so the attributes reply closes the exchange even if an earlier query got no
// answer.
constexpr std::string_view cursorQuery = "\x1b[6n\x1b[c";
constexpr std::string_view startQuery = "\x1b[6n\x1b]11;?\x1b\\\x1b[c";
// The position reply gives the row first: row 5, column 10. No colour reply is included.
constexpr std::string_view answers = "\x1b[5;10R\x1b[?1;2c";

// The page's link under the real session.
struct Page {
    explicit Page(ScriptedHost& host) : link(host), session(link) {}
    KeyResult readKey(Key& key) { return session.readKey(key, output); }
    // Must stay declared before session: members are initialised in declaration order, and session
    // is built from link.
    WebTerminal link;
    TerminalSession session;
    std::string output;
};

TEST(WebTerminal, StartsLikeALinuxTerminalAndTakesTheCursorFromTheAnswer) {
    ScriptedHost host;
    // Arrives at 3 ms, ahead of the answer at 5 ms, so the session meets these bytes while it is
    // looking for the reply.
    host.send(3, "ab");
    host.send(5, std::string(answers));
    Page page(host);
    EXPECT_EQ(host.output(), "") << "the session sends the run's start";

    const CellPosition start = page.session.start();
    EXPECT_EQ(start.column, 10);
    EXPECT_EQ(start.row, 5);
    EXPECT_EQ(host.output(), std::string(autowrapOff) + std::string(startQuery));
    EXPECT_EQ(host.now(), 5) << "the answer ends the wait";
    // Asked once: the start is kept.
    EXPECT_EQ(page.session.start().column, 10);
    EXPECT_TRUE(page.session.blackBackground()) << "no background answer came";
    // An unchanged length shows that the second start() sent no second query.
    EXPECT_EQ(host.output().size(), autowrapOff.size() + startQuery.size());

    // Keys typed before the answer are kept, in order; the answer is no key.
    Key key;
    ASSERT_EQ(page.readKey(key), KeyResult::key);
    EXPECT_EQ(key.code, 'a');
    ASSERT_EQ(page.readKey(key), KeyResult::key);
    EXPECT_EQ(key.code, 'b');
    EXPECT_THROW(page.readKey(key), InputExhausted);
}

TEST(WebTerminal, WithoutAnAnswerTheStartIsTheBottomRowAfterTheReplyWait) {
    ScriptedHost host;
    host.setSize({100, 40});
    // Due long after the reply wait is over, so it can't cut that wait short.
    host.send(900, "x");
    Page page(host);
    const CellPosition start = page.session.start();
    EXPECT_EQ(start.column, 1);
    EXPECT_EQ(start.row, 40);
    // With nothing arriving in time, the clock advances by the timeouts alone: the full reply wait
    // is 200 ms.
    EXPECT_EQ(host.now(), 200);
    EXPECT_EQ(page.session.size().columns, 100);
}

// A page that gives no usable size for either side gets the PC's 80 by 25;
// a usable one is taken as it is, up to the largest side.
TEST(WebTerminal, ASizeThePageCannotTellIsThePcsScreen) {
    // One unusable side replaces both: 100 by 0 becomes 80 by 25, not 100 by 25. The upper limit
    // works on a single side, so 5000 by 30 keeps its 30 rows.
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
        bool black;  // only a dark answer keeps the page's own background
    };
    // Channels come with two or four hex digits, and the reply ends in ST or BEL. Grey 4040 counts
    // as dark and c0 as light; a missing or malformed reply gives the same result as a light one.
    const std::vector<Case> cases = {
        {"the page's black", "\x1b[1;1R\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[?1;2c", false},
        {"white, ended by BEL", "\x1b[1;1R\x1b]11;rgb:ffff/ffff/ffff\x07\x1b[?1;2c", true},
        {"light grey in two digits", "\x1b[1;1R\x1b]11;rgb:c0/c0/c0\x1b\\\x1b[?1;2c", true},
        {"dark grey", "\x1b[1;1R\x1b]11;rgb:4040/4040/4040\x1b\\\x1b[?1;2c", false},
        {"no colour answer", "\x1b[1;1R\x1b[?1;2c", true},
        {"a malformed colour answer", "\x1b[1;1R\x1b]11;white\x1b\\\x1b[?1;2c", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHost host;
        host.send(2, c.answers);
        Page page(host);
        EXPECT_EQ(page.session.start().row, 1);
        EXPECT_EQ(page.session.blackBackground(), c.black);
        EXPECT_EQ(host.output(), std::string(autowrapOff) + std::string(startQuery));
        Key key;
        EXPECT_THROW(page.readKey(key), InputExhausted) << "no answer becomes a key";
    }
}

TEST(WebTerminal, AnAnswerBeyondTheScreenIsHeldInside) {
    ScriptedHost host;
    // Row 99 and column 300 lie outside the default 80 by 25, so each is cut to its own limit.
    host.send(1, "\x1b[99;300R\x1b[?1;2c");
    Page page(host);
    const CellPosition start = page.session.start();
    EXPECT_EQ(start.column, 80);
    EXPECT_EQ(start.row, 25);
}

TEST(WebTerminal, BytesFromThePageBecomePcKeys) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::pair<int, int>> keys;  // code, scan
    };
    // Keys without a character have code 0 and a scan code; the others have scan 0. The bytes C3
    // A9 are one UTF-8 character and give the single code 130, while the euro sign gives no key,
    // leaving only the 1 after it. Byte 3 is not among the control keys because it is the break
    // key.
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
        Page page(host);
        host.send(10, c.bytes);
        std::vector<std::pair<int, int>> keys;
        Key key;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            ASSERT_EQ(page.readKey(key), KeyResult::key);
            keys.emplace_back(key.code, key.scan);
        }
        EXPECT_EQ(keys, c.keys);
        // The loop above reads just the expected number of keys; this catches a surplus one.
        EXPECT_THROW(page.readKey(key), InputExhausted);
    }
}

TEST(WebTerminal, EscAloneIsEscOnceItsTimeIsUp) {
    ScriptedHost host;
    Page page(host);
    host.send(100, "\x1b");
    Key key;
    ASSERT_EQ(page.readKey(key), KeyResult::key);
    EXPECT_EQ(key.code, 27);
    // ESC may begin a sequence, so it is held for 50 ms after its arrival at 100 ms before it
    // counts as a key.
    EXPECT_EQ(host.now(), 150);
}

TEST(WebTerminal, CtrlCIsTheBreakKeyAndNeverAKey) {
    ScriptedHost host;
    Page page(host);
    host.send(10, "1\x03");
    Key key;
    // The key typed before it comes first, as on Linux.
    ASSERT_EQ(page.readKey(key), KeyResult::key);
    EXPECT_EQ(key.code, '1');
    EXPECT_TRUE(page.session.takeBreak());
    // Taking the break clears it, so one Ctrl+C is reported once.
    EXPECT_FALSE(page.session.takeBreak());

    host.send(20, "\x03");
    // With no key to return, the read still ends, which lets the caller check for the break.
    EXPECT_EQ(page.readKey(key), KeyResult::woken);
    EXPECT_TRUE(page.session.takeBreak());
    EXPECT_THROW(page.readKey(key), InputExhausted);
}

TEST(WebTerminal, DiscardedTypeaheadIsGone) {
    ScriptedHost host;
    Page page(host);
    // These four bytes are handed over in one piece, so after the first key the 2 and the
    // unfinished sequence are already on the program's side. Discarding must clear them there as
    // well as in the page.
    host.send(10, "12\x1b[");
    // Not yet due when the discard runs at 10 ms, so the page keeps it.
    host.send(20, "3");
    Key key;
    ASSERT_EQ(page.readKey(key), KeyResult::key);
    page.session.discardTypeahead();
    EXPECT_TRUE(host.inputDiscarded());
    // The unfinished sequence went too: the next byte is a key of its own.
    ASSERT_EQ(page.readKey(key), KeyResult::key);
    EXPECT_EQ(key.code, '3');
}

TEST(WebTerminal, ANewSizeWakesTheWaitAndTheCursorIsAskedAgain) {
    ScriptedHost host;
    host.send(1, std::string(answers));
    Page page(host);
    page.session.start();
    EXPECT_FALSE(page.session.takeChange().resized);

    host.setSize({132, 5000});
    Key key;
    // No input is queued, so the changed size alone ends this read.
    EXPECT_EQ(page.readKey(key), KeyResult::woken);
    host.clearOutput();
    // Timed from the current clock, since the read may have moved it, and well inside the 200 ms
    // reply wait.
    host.send(host.now() + 50, "\x1b[3;7R\x1b[?1;2c");
    const TerminalChange change = page.session.takeChange();
    ASSERT_TRUE(change.resized);
    EXPECT_EQ(change.size.columns, 132);
    EXPECT_EQ(change.size.rows, 4096) << "held to the largest side";
    ASSERT_TRUE(change.cursor.has_value());
    EXPECT_EQ(change.cursor->column, 7);
    EXPECT_EQ(change.cursor->row, 3);
    EXPECT_EQ(host.output(), cursorQuery) << "the background is not asked again";
    // A change is reported once; asking again without a new size finds nothing.
    EXPECT_FALSE(page.session.takeChange().resized);
}

TEST(WebTerminal, TheEndSendsTheEndSequenceThenEndsWithTheStatus) {
    ScriptedHost host;
    WebTerminal terminal(host);
    try {
        // The scripted exit throws instead of ending the process, so reaching the next line would
        // mean that end() came back to its caller.
        terminal.end(255);
        FAIL() << "end returned";
    } catch (const HostExited& e) {
        EXPECT_EQ(e.status, 255);
    }
    // Resets the colours, turns autowrap back on after the start switched it off, and shows the
    // cursor. These bytes must go out before the exit, as nothing can be sent after it.
    EXPECT_EQ(host.output(), "\x1b[0m\x1b[?7h\x1b[?25h");
}

}  // namespace
}  // namespace kadlemor
