// The start-up query on the real terminal: the cursor and the background
// colour asked in one wait, answers in pieces, late and missing ones.

#include "terminal/PosixTerminalFixture.h"

namespace kadlemor {
namespace {

using namespace testing;

TEST_F(PtyFixture, StartCursorFromTheAnswerWithKeysTypedMeanwhileKept) {
    spawn([&] {
        auto terminal = openOrExit();
        CellPosition at = terminal->startCursor();
        say(std::to_string(at.column) + "," + std::to_string(at.row));
        CellPosition again = terminal->startCursor();
        say(std::to_string(again.column) + "," + std::to_string(again.row));
        Key key;
        for (int i = 0; i < 3 && terminal->readKey(key) == KeyResult::key; ++i) {
            say(keyText(key));
        }
        terminal->endProgram(0);
    });
    ASSERT_TRUE(screenShows(startQuery));
    type("a\x1b[12;34Rb\x1b[?62;22c");
    EXPECT_EQ(heard(), "34,12");
    EXPECT_EQ(heard(), "34,12");
    type("c");
    EXPECT_EQ(heard(), "97:0");
    EXPECT_EQ(heard(), "98:0");
    EXPECT_EQ(heard(), "99:0");
    EXPECT_EQ(waitChild().status, 0);
    drainQuietly();
    // Asked once only.
    EXPECT_EQ(screen_.find("\x1b[6n"), screen_.rfind("\x1b[6n"));
}

// The start-up query asks the background colour between the cursor report
// and the sentinel, in the one wait: a light answer in any form, whole or in
// pieces, makes the background light; a dark, malformed or missing one does
// not; none of it becomes keys. Under NO_COLOR it is not asked, and an
// answer that comes anyway counts for nothing.
TEST_F(PtyFixture, StartQueryAsksTheBackgroundInTheSameWait) {
    struct Case {
        const char* name;
        const char* noColor;              // null: not set
        // Typed 60 ms apart: more than the Esc timeout, all within the wait.
        std::vector<std::string> pieces;
        const char* heard;
    };
    const Case cases[] = {
        {"white, ended by ST", nullptr, {"\x1b[5;7R\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b[?62c"}, "light 7,5"},
        {"white in two digits, ended by BEL", nullptr, {"\x1b[5;7R\x1b]11;rgb:ff/ff/ff\x07\x1b[?62c"}, "light 7,5"},
        {"black", nullptr, {"\x1b[5;7R\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[?62c"}, "dark 7,5"},
        {"no answer to it", nullptr, {"\x1b[5;7R\x1b[?62c"}, "dark 7,5"},
        {"white in pieces", nullptr, {"\x1b[5;7R\x1b]1", "1;rgb:ffff/ff", "ff/ffff\x1b\\\x1b[?62c"}, "light 7,5"},
        {"malformed", nullptr, {"\x1b[5;7R\x1b]11;rgb:ffff/ffff/fffff\x07\x1b[?62c"}, "dark 7,5"},
        {"malformed in pieces", nullptr, {"\x1b[5;7R\x1b]11;rgb:ff", "zz/\r\x7f", "\x07\x1b[?62c"}, "dark 7,5"},
        {"NO_COLOR: white unasked", "1", {"\x1b[5;7R\x1b]11;rgb:ffff/ffff/ffff\x07\x1b[?62c"}, "dark 7,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen_.clear();
        spawn([&] {
            if (c.noColor != nullptr) {
                ::setenv("NO_COLOR", c.noColor, 1);
            }
            auto terminal = openOrExit();
            const bool light = terminal->blackBackground();
            CellPosition at = terminal->startCursor();
            say(std::string(light ? "light " : "dark ") + std::to_string(at.column) + "," + std::to_string(at.row));
            Key key;
            while (terminal->readKey(key) != KeyResult::key) {
            }
            say(keyText(key));
            terminal->endProgram(0);
        });
        ASSERT_TRUE(screenShows(c.noColor != nullptr ? "\x1b[6n\x1b[c" : startQuery));
        for (const std::string& piece : c.pieces) {
            if (&piece != &c.pieces.front()) {
                ::usleep(60000);
            }
            type(piece);
        }
        EXPECT_EQ(heard(), c.heard);
        type("x");
        EXPECT_EQ(heard(), "120:0") << "the first key after the answers";
        EXPECT_EQ(waitChild().status, 0);
        drainQuietly();
        EXPECT_EQ(screen_.find("\x1b]11;?") != std::string::npos, c.noColor == nullptr);
        closeReport();
    }
}

// An answer that comes after the start-up wait is too late to count, and is
// swallowed, in pieces too.
TEST_F(PtyFixture, ALateBackgroundAnswerCountsForNothing) {
    spawn([&] {
        auto terminal = openOrExit();
        say(terminal->blackBackground() ? "light" : "dark");
        Key key;
        while (terminal->readKey(key) != KeyResult::key) {
        }
        say(keyText(key));
        terminal->endProgram(0);
    });
    EXPECT_EQ(heard(), "dark");
    type("\x1b[5;7R\x1b]11;rgb:ffff/");
    ::usleep(100000);
    type("ffff/ffff\x07\x1b[?62c" "x");
    EXPECT_EQ(heard(), "120:0");
    EXPECT_EQ(waitChild().status, 0);
}

TEST_F(PtyFixture, StartCursorWithoutAnswerIsBottomLeftAndALateAnswerIsSwallowed) {
    spawn([&] {
        auto terminal = openOrExit();
        timespec start{};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        CellPosition at = terminal->startCursor();
        long long waited = millisSince(start);
        say(std::to_string(at.column) + "," + std::to_string(at.row));
        say(waited >= 190 && waited < 2000 ? "bounded" : "waited " + std::to_string(waited));
        Key key;
        if (terminal->readKey(key) == KeyResult::key) {
            say(keyText(key));
        }
        terminal->endProgram(0);
    });
    EXPECT_EQ(heard(), "1,40");
    EXPECT_EQ(heard(), "bounded");
    type("\x1b[1;1R\x1b[?62c" "x");
    EXPECT_EQ(heard(), "120:0");
    EXPECT_EQ(waitChild().status, 0);
}

}  // namespace
}  // namespace kadlemor
