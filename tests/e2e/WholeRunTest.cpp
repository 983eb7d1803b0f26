// Whole runs of the program: 25 questions, the two offers, the final screen
// and the exit; the screen checked where the dialogue has its subtle spots.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

void startQuestions(PtySession& s) {
    ASSERT_TRUE(s.waitForText(startPrompt)) << dump(s);
    s.type("\r");
}

// The row's text starts in this colour: its first three cells.
void expectRowColour(const PtySession& s, int row, int colour, bool blink) {
    ASSERT_FALSE(s.row(row).empty()) << "row " << row << dump(s);
    expectColour(s, row, 1, 3, colour, blink);
}

// Ends a run at the final screen: the key, exit code 0, the terminal as found.
void finish(PtySession& s) {
    ASSERT_TRUE(waitForLineEnded(s, finalPrompt)) << dump(s);
    s.settle();
    ASSERT_NO_FATAL_FAILURE(expectNormalEnd(s));
    EXPECT_EQ(terminalLeftProblems(s), "") << dump(s);
}

TEST(WholeRun, TwentyFiveAnswersBothOffersDeclinedFinalScreen) {
    PtySession s;
    ASSERT_NO_FATAL_FAILURE(startQuestions(s));
    ASSERT_NO_FATAL_FAILURE(answer(s, 1, "5"));    // Pentium: factor 5
    ASSERT_NO_FATAL_FAILURE(answer(s, 2, "200"));  // 1000
    ASSERT_NO_FATAL_FAILURE(answer(s, 3, "x"));

    // The invalid-value block, then the whole box again directly below it.
    ASSERT_TRUE(s.waitForText(invalidValue)) << dump(s);
    ASSERT_TRUE(waitForPrompt(s, question(3).prompt)) << dump(s);
    {
        int r = s.cursor().row;
        EXPECT_EQ(s.row(r - 9), boxTop(16)) << dump(s);
        EXPECT_EQ(s.row(r - 8), boxLine("VELIKOST CACHE", 16));
        EXPECT_EQ(s.row(r - 1), boxBottom(16));
        EXPECT_EQ(s.row(r - 10), "");
        EXPECT_EQ(s.row(r - 11), invalidValue);
        expectRowColour(s, r - 11, lightRed, false);
        EXPECT_EQ(s.row(r - 12), "");
        EXPECT_EQ(s.row(r - 13), promptRow(question(3).prompt, "x"));
        expectRowColour(s, r - 9, white, false);
    }
    s.type("3\r");                                  // 40
    ASSERT_NO_FATAL_FAILURE(answer(s, 4, "32"));    // 128
    ASSERT_NO_FATAL_FAILURE(answer(s, 5, "2"));     // CD-ROM: 10, and question 6

    ASSERT_TRUE(waitForPrompt(s, question(6).prompt)) << dump(s);
    {
        int r = s.cursor().row;
        EXPECT_EQ(s.row(r - 1), "") << dump(s);
        EXPECT_EQ(s.row(r - 2), promptRow(question(5).prompt, "2"));
    }
    ASSERT_NO_FATAL_FAILURE(answer(s, 6, "24"));    // 24
    ASSERT_NO_FATAL_FAILURE(answer(s, 7, "3"));     // 50
    ASSERT_NO_FATAL_FAILURE(answer(s, 8, "a"));     // 20
    ASSERT_NO_FATAL_FAILURE(answer(s, 9, "1"));     // 0
    ASSERT_NO_FATAL_FAILURE(answer(s, 10, "0.5 3"));  // 5, and question 11 answered 3: 55

    // Question 11 took its answer from the same line, without waiting.
    ASSERT_TRUE(waitForPrompt(s, question(12).prompt)) << dump(s);
    {
        int r = s.cursor().row;
        EXPECT_EQ(r, 25);
        // Nothing was echoed after question 11's prompt, so the empty line
        // before question 12 only ends the prompt's row.
        EXPECT_EQ(s.row(r - 10), boxTop(23)) << dump(s);
        EXPECT_EQ(s.row(r - 11), trimmed(question(11).prompt));
        EXPECT_EQ(s.row(r - 12), boxBottom(25));
        EXPECT_EQ(s.row(r - 20), boxLine("NESTANDARTNI MECHANIKY", 25));
        EXPECT_EQ(s.row(r - 21), boxTop(25));
        EXPECT_EQ(s.row(r - 22), "");
        EXPECT_EQ(s.row(r - 23), promptRow(question(10).prompt, "0.5 3"));
    }
    const std::vector<std::pair<int, std::string>> rest = {
        {12, "5"}, {13, "n"}, {14, "6"}, {15, "3"}, {16, "2"}, {17, "4"}, {18, "2"},
        {19, "5"}, {20, "5"}, {21, "4"}, {22, "3"}, {23, "2"}, {24, "9"}, {25, "7"},
    };  // 90 0 150 40 20 30 30 50 70 50 70 20 160 120
    ASSERT_NO_FATAL_FAILURE(answerEach(s, rest));

    ASSERT_TRUE(waitForPrompt(s, fileOffer)) << dump(s);
    EXPECT_EQ(s.row(s.cursor().row - 1), "");
    EXPECT_EQ(s.row(s.cursor().row - 2), promptRow(question(25).prompt, "7"));
    s.type("n\r");
    ASSERT_TRUE(waitForPrompt(s, printOffer)) << dump(s);
    EXPECT_EQ(s.row(s.cursor().row - 1), "");
    s.type("n\r");

    // Points 1075 and the formula part 1000 + 128 + 24 + 5: 2232. The final
    // screen is 25 lines: the box's top on row 1, the prompt on row 24.
    ASSERT_TRUE(waitForLineEnded(s, finalPrompt)) << dump(s);
    s.settle();
    EXPECT_EQ(s.row(1), boxTop(77)) << dump(s);
    EXPECT_EQ(s.row(2),
              "\u2551 Celkova pouzitelnost vaseho systemu je:  2232 jednotek pouzitelnosti."
              "       \u2551");
    EXPECT_EQ(s.row(3), boxBottom(77));
    for (int r = 1; r <= 3; ++r) {
        expectRowColour(s, r, lightGreen, false);
    }
    EXPECT_EQ(s.row(4), "");
    EXPECT_EQ(s.row(5), boxTop(77));
    EXPECT_EQ(s.row(6), "\u2551" + std::string(23, ' ') + "HODNOTICI TABULKA POUZITELNOSTI" +
                            std::string(23, ' ') + "\u2551");
    EXPECT_EQ(s.row(8),
              "\u2551 HODNOTA     \u2502 VERDIKT                              \u2502 PRIKLAD"
              "                \u2551");
    EXPECT_EQ(s.row(10),
              "\u2551 > 350       \u2502 Jako tezitko vyborne.                \u2502 XT, 286"
              "                \u2551");
    EXPECT_EQ(s.row(21), "\u255A" + repeated("\u2550", 13) + "\u2567" + repeated("\u2550", 38) +
                             "\u2567" + repeated("\u2550", 24) + "\u255D");
    EXPECT_FALSE(s.row(22).empty()) << "the credit line";
    expectRowColour(s, 6, white, false);
    EXPECT_EQ(s.row(23), "");
    EXPECT_EQ(s.row(24), finalPrompt);
    expectRowColour(s, 24, lightRed, true);
    EXPECT_EQ(s.cursor().row, 25);
    EXPECT_FALSE(fileExists(s.workDir() + "/vysledek.txt"));
    ASSERT_NO_FATAL_FAILURE(finish(s));
}

// A total of six characters makes the total line 80 columns: its right frame
// character stands in the last column, which takes the cursor to the next
// row at once, so an empty row lies between it and the box's bottom.
TEST(WholeRun, EightyColumnTotalLineLeavesAnEmptyRowOnTheScreen) {
    SpawnOptions options;
    options.rows = 30;  // the final screen is 26 lines here
    PtySession s(options);
    ASSERT_NO_FATAL_FAILURE(startQuestions(s));
    // Xeon (factor 8) at 5692 MHz: 45536, which is -20000 in 16 bits;
    // everything else adds nothing.
    const std::vector<std::pair<int, std::string>> answers = {
        {1, "11"}, {2, "5692"}, {3, "1"}, {4, "0"}, {5, "1"}, {7, "1"}, {8, "n"}, {9, "1"},
        {10, "0"}, {11, "1"}, {12, "1"}, {13, "n"}, {14, "1"}, {15, "1"}, {16, "1"},
        {17, "1"}, {18, "1"}, {19, "1"}, {20, "1"}, {21, "1"}, {22, "1"}, {23, "1"},
        {24, "1"}, {25, "1"}};
    ASSERT_NO_FATAL_FAILURE(answerEach(s, answers));
    ASSERT_TRUE(waitForPrompt(s, fileOffer)) << dump(s);
    s.type("n\r");
    ASSERT_TRUE(waitForPrompt(s, printOffer)) << dump(s);
    s.type("n\r");
    ASSERT_TRUE(waitForLineEnded(s, finalPrompt)) << dump(s);
    s.settle();
    int r = s.findRow("Celkova pouzitelnost");
    ASSERT_GT(r, 1) << dump(s);
    EXPECT_EQ(s.row(r),
              "\u2551 Celkova pouzitelnost vaseho systemu je: -20000 jednotek pouzitelnosti."
              "       \u2551")
        << dump(s);
    EXPECT_EQ(s.cell(80, r).text, "\u2551");
    EXPECT_EQ(s.cell(80, r).foreground, lightGreen);
    EXPECT_EQ(s.row(r - 1), boxTop(77));
    EXPECT_EQ(s.row(r + 1), "");
    EXPECT_EQ(s.row(r + 2), boxBottom(77));
    ASSERT_NO_FATAL_FAILURE(finish(s));
}

// The result file in code page 437 whatever the screen's character set.
class ResultFileRun : public ::testing::TestWithParam<const char*> {};

TEST_P(ResultFileRun, SkippedQuestionSixAndFileInCodePage437) {
    const bool utf8 = std::string(GetParam()) == "C.UTF-8";
    const Glyphs& g = utf8 ? unicodeGlyphs : asciiGlyphs;
    SpawnOptions options;
    options.locale = GetParam();
    PtySession s(options);
    ASSERT_TRUE(s.waitForText(std::string(g.leftT) + repeated(g.horizontal, 27) +
                              std::string(bannerTitle)))
        << dump(s);
    s.type("\r");
    const std::vector<std::pair<int, std::string>> first = {
        {1, "1"}, {2, "0"}, {3, "1"}, {4, "0"}, {5, "1"}};
    ASSERT_NO_FATAL_FAILURE(answerEach(s, first));
    // Question 6 passed over: question 7's box follows with one empty line.
    ASSERT_TRUE(waitForPrompt(s, question(7).prompt)) << dump(s);
    {
        int r = s.cursor().row;
        EXPECT_EQ(s.row(r - 10), boxTop(29, g)) << dump(s);
        EXPECT_EQ(s.row(r - 9), boxLine("TYP ZVUKOVE KARTY", 29, g));
        EXPECT_EQ(s.row(r - 11), "");
        EXPECT_EQ(s.row(r - 12), promptRow(question(5).prompt, "1"));
        EXPECT_EQ(s.output().find("CD-ROM mas"), std::string::npos);
    }
    ASSERT_NO_FATAL_FAILURE(answer(s, 7, "1"));
    ASSERT_NO_FATAL_FAILURE(answer(s, 8, "n"));
    ASSERT_NO_FATAL_FAILURE(answer(s, 9, "1"));
    ASSERT_NO_FATAL_FAILURE(answer(s, 10, "0"));
    for (int n = 11; n <= 25; ++n) {
        ASSERT_NO_FATAL_FAILURE(answer(s, n, n == 13 ? "N" : "1"));
    }
    ASSERT_TRUE(waitForPrompt(s, fileOffer)) << dump(s);
    s.type("ano\r");
    ASSERT_TRUE(waitForLineEnded(s, continuePrompt)) << dump(s);
    s.settle();
    int r = s.findRow(continuePrompt);
    EXPECT_EQ(s.row(r - 1), "Vysledek testu byl zapsan do souboru VYSLEDEK.TXT.") << dump(s);
    expectRowColour(s, r, lightRed, true);

    // The file is complete once the confirmation is on the screen.
    const std::string file = readFile(s.workDir() + "/vysledek.txt");
    const std::vector<std::string> lines = testing::linesOf(file, "\r\n");
    ASSERT_EQ(testing::joinLines(lines, "\r\n"), file) << "a line without CR LF at the end";
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[0], "Upozorneni: Spravny obsah tohoto souboru uvidite pouze pri pouziti DOSOVEHO ");
    EXPECT_EQ(lines[1], "prohlizece. (NC, VC, FAR...)");
    EXPECT_EQ(lines[3], "\xC9" + std::string(77, '\xCD') + "\xBB");
    EXPECT_EQ(lines[4], "\xCC" + std::string(27, '\xCD') + std::string(bannerTitle) +
                            std::string(27, '\xCD') + "\xB9");
    EXPECT_EQ(lines[7], std::string(29, ' ') + "VYSLEDEK TESTU:");
    EXPECT_EQ(lines[10],
              "\xBA Celkova pouzitelnost vaseho systemu je:     0 jednotek pouzitelnosti.       \xBA");
    EXPECT_EQ(lines[16], "\xBA HODNOTA     \xBA VERDIKT                              \xBA PRIKLAD"
                         "                \xBA");
    EXPECT_EQ(lines[29], "\xC8" + std::string(13, '\xCD') + "\xCA" + std::string(38, '\xCD') +
                             "\xCA" + std::string(24, '\xCD') + "\xBC");
    EXPECT_EQ(file.find('\xE2'), std::string::npos) << "no UTF-8 in the file";

    s.type(" ");
    ASSERT_TRUE(waitForPrompt(s, printOffer)) << dump(s);
    s.type("n\r");
    ASSERT_TRUE(waitForLineEnded(s, finalPrompt)) << dump(s);
    s.settle();
    int box = s.findRow("Celkova pouzitelnost");
    ASSERT_GT(box, 1) << dump(s);
    EXPECT_EQ(s.row(box), std::string(g.vertical) +
                              " Celkova pouzitelnost vaseho systemu je:     0 jednotek pouzitelnosti."
                              "       " + std::string(g.vertical));
    EXPECT_EQ(s.row(box - 1), boxTop(77, g));
    ASSERT_NO_FATAL_FAILURE(finish(s));
}

INSTANTIATE_TEST_SUITE_P(Locales, ResultFileRun, ::testing::Values("C.UTF-8", "C"),
                         [](const auto& info) {
                             return std::string(info.param) == "C" ? "C" : "Utf8";
                         });

}  // namespace
}  // namespace kadlemor::e2e
