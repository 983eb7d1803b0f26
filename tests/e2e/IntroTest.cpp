// The intro screen: where it is written, its colours, the blinking key
// prompt, and the cleared screen with the first question after the key.

#include <gtest/gtest.h>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

TEST(Intro, WrittenBelowTheShellInItsColoursThenClearedForTheFirstQuestion) {
    // A shell left its prompt on row 1; 30 rows hold the whole intro.
    SpawnOptions options;
    options.rows = 30;
    options.screenBefore = "$ kadlemor\r\n";
    PtySession s(options);
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    s.settle();

    EXPECT_EQ(s.row(1), "$ kadlemor") << "the screen is not cleared at the start" << dump(s);
    EXPECT_EQ(s.row(2), boxTop(77));
    EXPECT_EQ(s.row(3), bannerMiddle());
    EXPECT_EQ(s.row(4), boxBottom(77));
    for (int r = 2; r <= 4; ++r) {
        expectColour(s, r, 1, 79, lightBlue, false);
    }
    EXPECT_EQ(s.row(5), "");
    ASSERT_FALSE(s.row(6).empty());
    expectColour(s, 6, 1, static_cast<int>(s.row(6).size()), lightGreen, false);
    EXPECT_EQ(s.row(7), "");
    expectColour(s, 8, 1, 10, white, false);
    EXPECT_EQ(s.row(12), "Upozorneni:");
    EXPECT_EQ(s.row(13), "Pokud najdete v programu nejakou chybu, nebo zjistite, ze tu neco chybi,");
    EXPECT_EQ(s.row(16), "Podekovani:");
    EXPECT_EQ(s.row(19), "Novinky teto verze:");
    EXPECT_EQ(s.row(20), "Pridany nove moznosti rozliseni monitoru.");
    EXPECT_EQ(s.row(22), "(ne)Aktualni verzi programu mozno stahnout z:");
    EXPECT_EQ(s.row(25), "");
    EXPECT_EQ(s.row(26), startPrompt);
    expectColour(s, 26, 1, static_cast<int>(startPrompt.size()), lightRed, true);
    EXPECT_EQ(s.cursor().column, 1);
    EXPECT_EQ(s.cursor().row, 27);

    s.type("x");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);
    EXPECT_EQ(s.row(1), boxTop(21)) << dump(s);
    EXPECT_EQ(s.row(2), boxLine("TYP CPU - MOZNOSTI", 21));
    EXPECT_EQ(s.row(3), boxSeparator(21));
    EXPECT_EQ(s.row(4), boxLine("1 - XT", 21));
    EXPECT_EQ(s.row(13), boxLine("10 - P II", 21));
    EXPECT_EQ(s.row(14), boxLine("11 - Xeon", 21));
    EXPECT_EQ(s.row(15), boxBottom(21));
    EXPECT_EQ(s.row(16), trimmed(question(1).prompt));
    for (int r = 17; r <= s.rows(); ++r) {
        EXPECT_EQ(s.row(r), "") << "row " << r << dump(s);
    }
    expectColour(s, 1, 1, 23, white, false);
    expectColour(s, 16, 1, 14, white, false);
}

TEST(Intro, OnTheBottomRowTheIntroScrollsItsFirstLineAway) {
    // The usual start: the shell's cursor on the last row. 25 lines and their
    // line ends scroll the screen so that the banner's first line is gone.
    SpawnOptions options;
    options.screenBefore = "\x1b[25;1H$ kadlemor\r\n";
    PtySession s(options);
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    s.settle();
    EXPECT_EQ(s.row(1), bannerMiddle()) << dump(s);
    EXPECT_EQ(s.row(2), boxBottom(77));
    EXPECT_EQ(s.row(3), "");
    EXPECT_EQ(s.findRow("$ kadlemor"), 0);
    EXPECT_EQ(s.row(24), startPrompt);
    EXPECT_EQ(s.cursor().row, 25);
    EXPECT_EQ(s.cursor().column, 1);
}

TEST(Intro, StartsAtTheCursorTheTerminalReports) {
    // The shell's prompt without a line end: the banner's first line starts
    // in column 11, and its glyph in column 80 takes the cursor to the next
    // row, which holds the last nine.
    SpawnOptions options;
    options.rows = 30;
    options.screenBefore = "$ kadlemor";
    PtySession s(options);
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    s.settle();
    EXPECT_EQ(s.row(1), "$ kadlemor\u2554" + repeated("\u2550", 69)) << dump(s);
    EXPECT_EQ(s.row(2), repeated("\u2550", 8) + "\u2557");
    EXPECT_EQ(s.row(3), bannerMiddle());
    EXPECT_EQ(s.cell(11, 1).foreground, lightBlue);
    EXPECT_EQ(s.cell(1, 1).foreground, -1) << "the shell's text keeps its colours";
}

// Without an answer to the start-up query the program goes on after a short
// wait; an answer that comes too late is swallowed, never taken for the key
// that ends the intro.
class StartupQuery : public ::testing::TestWithParam<int> {};

TEST_P(StartupQuery, UnansweredOrLateAnswerLeavesTheIntroWaiting) {
    SpawnOptions options;
    options.answerQueries = GetParam() > 0;
    options.replyDelay = std::chrono::milliseconds(GetParam());
    PtySession s(options);
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    s.pause(std::chrono::milliseconds(GetParam() + 300));
    s.settle();
    EXPECT_EQ(s.findRow(boxTop(21)), 0) << "the intro's key wait took the reply" << dump(s);
    EXPECT_EQ(s.findRow(startPrompt), 24) << dump(s);
    s.type("x");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);
    EXPECT_EQ(s.row(1), boxTop(21));
    s.type("5\r");
    ASSERT_TRUE(waitForPrompt(s, question(2).prompt)) << "the reply became typed text" << dump(s);
}

// A key pressed while the start-up answer is still on its way is kept, in
// order, and the answer itself never becomes a key.
TEST(StartupAnswer, KeyTypedBeforeItArrivesIsKept) {
    SpawnOptions options;
    options.replyDelay = 120ms;
    PtySession s(options);
    ASSERT_TRUE(s.waitFor([&] { return s.output().find("\x1b[6n") != std::string::npos; }))
        << "no cursor query";
    s.type("x");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << "the key was lost" << dump(s);
    s.settle();
    EXPECT_TRUE(atPrompt(s, question(1).prompt)) << "the answer was typed" << dump(s);
}

INSTANTIATE_TEST_SUITE_P(Terminal, StartupQuery, ::testing::Values(0, 800),
                         [](const auto& info) {
                             return std::string(info.param == 0 ? "Unanswered" : "AnsweredLate");
                         });

}  // namespace
}  // namespace kadlemor::e2e
