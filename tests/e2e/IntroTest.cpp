// The intro screen: where it is written, its colours, the blinking key
// prompt, and the cleared screen with the first question after the key.

#include <gtest/gtest.h>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

void expectColour(const PtySession& s, int row, int fromColumn, int toColumn, int colour,
                  bool blink) {
    for (int c = fromColumn; c <= toColumn; ++c) {
        CellAttributes a = s.cell(c, row);
        EXPECT_EQ(a.foreground, colour) << "column " << c << " row " << row << dump(s);
        EXPECT_EQ(a.blink, blink) << "column " << c << " row " << row;
        EXPECT_TRUE(a.backgroundDefault) << "column " << c << " row " << row;
    }
}

TEST(Intro, WrittenBelowTheShellInItsColoursThenClearedForTheFirstQuestion) {
    // A shell left its prompt on row 1; 30 rows hold the whole intro.
    SpawnOptions options;
    options.rows = 30;
    options.screenBefore = "$ kadlemor\r\n";
    PtySession s(options);
    ASSERT_TRUE(s.waitForText(startPrompt)) << dump(s);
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
    ASSERT_TRUE(s.waitForText(startPrompt)) << dump(s);
    s.settle();
    EXPECT_EQ(s.row(1), bannerMiddle()) << dump(s);
    EXPECT_EQ(s.row(2), boxBottom(77));
    EXPECT_EQ(s.row(3), "");
    EXPECT_EQ(s.findRow("$ kadlemor"), 0);
    EXPECT_EQ(s.row(24), startPrompt);
    EXPECT_EQ(s.cursor().row, 25);
    EXPECT_EQ(s.cursor().column, 1);
}

}  // namespace
}  // namespace kadlemor::e2e
