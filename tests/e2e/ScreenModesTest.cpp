// How the screen follows the terminal: NO_COLOR, TERM=dumb and a window
// that changes its size in the middle of a question.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

// The whole dialogue with fixed answers, question 6 passed over, the result
// file written and the printout declined, up to the final screen's key.
void walkToFinalScreen(PtySession& s) {
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    s.type("\r");
    const std::vector<std::pair<int, std::string>> answers = {
        {1, "5"},  {2, "200"}, {3, "1"},  {4, "64"}, {5, "1"},  {7, "2"},  {8, "A"},
        {9, "1"},  {10, "4"},  {11, "1"}, {12, "1"}, {13, "N"}, {14, "1"}, {15, "1"},
        {16, "1"}, {17, "1"},  {18, "1"}, {19, "1"}, {20, "1"}, {21, "1"}, {22, "1"},
        {23, "1"}, {24, "1"},  {25, "1"}};
    ASSERT_NO_FATAL_FAILURE(answerEach(s, answers));
    ASSERT_TRUE(waitForPrompt(s, fileOffer)) << dump(s);
    s.type("A\r");
    ASSERT_TRUE(waitForLineEnded(s, continuePrompt)) << dump(s);
    s.type("x");
    ASSERT_TRUE(waitForPrompt(s, printOffer)) << dump(s);
    s.type("N\r");
    ASSERT_TRUE(waitForLineEnded(s, finalPrompt)) << dump(s);
    s.settle();
}

struct RunRecord {
    std::string screen;
    std::string file;
    std::string output;
    std::vector<CellAttributes> cells;  // of the final screen
};

RunRecord scriptedRun(std::vector<std::string> environment, std::string screenBefore = {}) {
    SpawnOptions options;
    options.environment = std::move(environment);
    options.screenBefore = std::move(screenBefore);
    PtySession s(options);
    RunRecord run;
    walkToFinalScreen(s);
    run.screen = s.screenText();
    for (int r = 1; r <= s.rows(); ++r) {
        for (int c = 1; c <= s.columns(); ++c) {
            run.cells.push_back(s.cell(c, r));
        }
    }
    expectNormalEnd(s);
    run.file = readFile(s.workDir() + "/vysledek.txt");
    run.output = s.output();
    return run;
}

bool allDefaultColours(const std::vector<CellAttributes>& cells) {
    for (const CellAttributes& a : cells) {
        if (a.foreground != -1 || a.blink || !a.backgroundDefault) {
            return false;
        }
    }
    return true;
}

// Every SGR sequence in the output, in order.
std::vector<std::string> sgrSequences(const std::string& output) {
    std::vector<std::string> found;
    for (std::size_t at = output.find("\x1b["); at != std::string::npos;
         at = output.find("\x1b[", at + 1)) {
        std::size_t end = output.find_first_not_of("0123456789;", at + 2);
        if (end != std::string::npos && output[end] == 'm') {
            found.push_back(output.substr(at, end + 1 - at));
        }
    }
    return found;
}

TEST(ScreenModes, NoColorShowsTheSameScreensInTheTerminalsColours) {
    const RunRecord coloured = scriptedRun({});
    const RunRecord plain = scriptedRun({"NO_COLOR=1"});
    ASSERT_FALSE(coloured.file.empty());
    EXPECT_EQ(plain.screen, coloured.screen);
    EXPECT_EQ(plain.file, coloured.file);
    EXPECT_FALSE(allDefaultColours(coloured.cells));
    EXPECT_TRUE(allDefaultColours(plain.cells));
    for (const std::string& sgr : sgrSequences(plain.output)) {
        EXPECT_EQ(sgr, "\x1b[0m") << "a colour or blink sequence went out";
    }
}

TEST(ScreenModes, EmptyNoColorChangesNothing) {
    SpawnOptions options;
    options.environment = {"NO_COLOR="};
    PtySession s(options);
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    const int r = s.findRow(startPrompt);
    EXPECT_EQ(s.cell(1, r).foreground, lightRed) << dump(s);
    EXPECT_TRUE(s.cell(1, r).blink);
}

TEST(ScreenModes, DumbTerminalGetsNoEscapeByteAndTheSameFile) {
    const RunRecord xterm = scriptedRun({});
    // The console assumes the bottom row without asking: the shell left the
    // cursor there.
    const RunRecord dumb = scriptedRun({"TERM=dumb"}, "\x1b[25;1H");
    EXPECT_EQ(dumb.output.find('\x1b'), std::string::npos) << "an escape byte went out";
    EXPECT_EQ(dumb.file, xterm.file);
    EXPECT_TRUE(allDefaultColours(dumb.cells));
    EXPECT_NE(dumb.screen.find(finalPrompt), std::string::npos);
}

TEST(ScreenModes, ResizedMidQuestionEveryLaterLineWrapsAtTheNewWidth) {
    PtySession s;
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    s.type("\r");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);

    // Narrower while the program waits: question 2's prompt (54 columns)
    // now takes two rows.
    s.resize(50, 25);
    s.settle();
    s.type("5\r");
    ASSERT_TRUE(s.waitFor([&] {
        return s.cursor().column == 5 && s.row(s.cursor().row) == "u):";
    })) << dump(s);
    EXPECT_EQ(s.row(s.cursor().row - 1), "Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecno") << dump(s);

    // A typed answer goes on where the cursor stands after the window grew
    // back; the invalid value brings the prompt again, on one row.
    s.type("2");
    s.settle();
    s.resize(80, 25);
    s.settle();
    s.type("x\r");
    ASSERT_TRUE(s.waitForText(invalidValue)) << dump(s);
    ASSERT_TRUE(waitForPrompt(s, question(2).prompt)) << dump(s);
    const int invalid = s.findRow(invalidValue);
    EXPECT_EQ(s.row(invalid - 2), "u): 2x") << dump(s);
    EXPECT_EQ(s.row(s.cursor().row), "Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecnou):");
    s.type("200\r");
    ASSERT_TRUE(waitForPrompt(s, question(3).prompt)) << dump(s);
}

}  // namespace
}  // namespace kadlemor::e2e
