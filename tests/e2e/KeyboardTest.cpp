// The keyboard on a real terminal: the break key through the line
// discipline, and the editing keys of the line input.

#include <gtest/gtest.h>

#include <csignal>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

::testing::AssertionResult promptShows(PtySession& s, std::string_view prompt, const std::string& typed) {
    return s.waitFor([&] {
        Cursor c = s.cursor();
        return s.row(c.row) == promptRow(prompt, typed) &&
               c.column == columnsOf(prompt) + columnsOf(typed) + 1;
    });
}

// Inherited as blocked, the break key and the resize still wake the key
// wait: the wait lets them in.
TEST(BreakKey, AndResizeWakeTheWaitWhenInheritedAsBlocked) {
    SpawnOptions options;
    options.blockedSignals = {SIGINT, SIGWINCH};
    PtySession s(options);
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    s.settle();
    s.resize(60, 25);
    // Taken at once: the cursor is asked again.
    ASSERT_TRUE(s.waitFor([&] {
        const std::string& out = s.output();
        const std::size_t first = out.find("\x1b[6n");
        return first != std::string::npos && out.find("\x1b[6n", first + 1) != std::string::npos;
    }));
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
}

// Whatever interrupt key the shell had set, or none (signals off), Ctrl-C
// is the break key for the run, and the shell's settings come back after it.
TEST(BreakKey, IsCtrlCWhateverTheShellHadSet) {
    SpawnOptions options;
    options.adjustTermios = [](termios& t) {
        t.c_cc[VINTR] = 0x18;
        t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    };
    PtySession s(options);
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
}

TEST(BreakKey, AtTheIntroKeyWait) {
    PtySession s;
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    s.settle();
    int introRow = s.findRow(startPrompt);
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
    // The prompt's line end left the cursor on the bottom row; "^C" and its
    // line end scroll once more.
    EXPECT_EQ(s.row(introRow - 1), startPrompt) << dump(s);
    EXPECT_EQ(s.row(introRow), "^C");
    EXPECT_EQ(terminalLeftProblems(s), "") << dump(s);
}

TEST(BreakKey, DuringALineInput) {
    PtySession s;
    reachQuestionTwo(s);
    s.type("12");
    ASSERT_TRUE(promptShows(s, question(2).prompt, "12")) << dump(s);
    int row = s.cursor().row;
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
    EXPECT_EQ(s.row(row), promptRow(question(2).prompt, "12^C")) << dump(s);
    EXPECT_EQ(s.row(row + 1), "");
    EXPECT_EQ(s.cursor().row, row + 1);
    EXPECT_EQ(s.cursor().column, 1);
    EXPECT_EQ(terminalLeftProblems(s), "") << dump(s);
}

TEST(LineInput, EditingAndRecallKeysAndIgnoredKeys) {
    // Tall enough that nothing scrolls: the rows below a prompt are checked.
    SpawnOptions options;
    options.rows = 50;
    PtySession s(options);
    reachQuestionTwo(s);
    std::string_view prompt = question(2).prompt;
    struct Step {
        const char* keys;
        const char* shown;
        int pauseAfter;  // ms, so that a lone Esc is not read as Alt
    };
    const Step steps[] = {
        {"1234", "1234", 0},
        {"\x7f\x13", "12", 0},  // Backspace, and Ctrl-S (which no flow control takes)
        // Up, Ctrl-Right, F1, F5, an unknown sequence, Tab, Ctrl-Z, Ctrl-\ and
        // Ctrl-Q: ignored, and neither suspends nor quits the program.
        {"\x1b[A\x1b[1;5C\x1bOP\x1b[15~\x1b[99~\t\x1a\x1c\x11", "12", 0},
        {"\x04", "123", 0},          // Ctrl-D recalls one
        {"\x06", "1234", 0},         // Ctrl-F recalls the rest
        {"\xc3\xa9", "1234\u00e9", 0},  // UTF-8 in, its code-page-437 glyph echoed
        {"\xe2\x82\xac\xc5\x99", "1234\u00e9", 0},  // no code-page-437 code: ignored
        {"\x08", "1234", 0},         // Ctrl-H is Backspace too
        {"\x01", "", 0},             // Ctrl-A empties the line
        {"\x06", "1234\u00e9", 0},   // the template is still there
        {"\x7f", "1234", 0},
        {"\x1b", "", 500},           // a lone Esc empties the line
        {"\x06", "1234\u00e9", 0},
        {"\x7f", "1234", 0},
    };
    for (const Step& step : steps) {
        s.type(step.keys);
        if (step.pauseAfter > 0) {
            s.pause(std::chrono::milliseconds(step.pauseAfter));
        }
        ASSERT_TRUE(promptShows(s, prompt, step.shown))
            << "after keys " << ::testing::PrintToString(std::string(step.keys)) << dump(s);
    }
    int row = s.cursor().row;
    s.type("\r");
    ASSERT_TRUE(waitForPrompt(s, question(3).prompt)) << dump(s);
    EXPECT_EQ(s.row(row), promptRow(prompt, "1234")) << dump(s);

    // Enter alone is no answer: the line end is echoed, the prompt is not
    // written again, and the next line answers.
    row = s.cursor().row;
    s.type("\r");
    ASSERT_TRUE(s.waitFor([&] { return s.cursor().row == row + 1 && s.cursor().column == 1; }))
        << dump(s);
    s.type("2\r");
    ASSERT_TRUE(waitForPrompt(s, question(4).prompt)) << dump(s);
    EXPECT_EQ(s.row(row), trimmed(question(3).prompt)) << dump(s);
    EXPECT_EQ(s.row(row + 1), "2");
    EXPECT_EQ(s.row(row + 2), "");
    EXPECT_EQ(s.cursor().row, row + 3);
}

// Outside a UTF-8 locale typed bytes are code-page-437 codes as they are,
// echoed with the ASCII stand-ins.
TEST(LineInput, OtherLocalesTakeBytesAsTheyAre) {
    SpawnOptions options;
    options.locale = "C";
    PtySession s(options);
    reachQuestionTwo(s);
    // Double corner, double line, single line, e acute.
    s.type("\xc9\xcd\xb3\x82");
    EXPECT_TRUE(promptShows(s, question(2).prompt, "+=|?")) << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
}

}  // namespace
}  // namespace kadlemor::e2e
