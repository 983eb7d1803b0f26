// A terminal with a light background, where the PC's light colours would
// vanish, or one that does not tell its background: the run shows the PC's
// black screen, every row written black across, and gives the terminal its
// own colours back at the end. Only a dark answer keeps the terminal's own.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

const std::string startQuery = "\x1b[6n\x1b]11;?\x1b\\\x1b[c";

// Every SGR sequence in the output, in order.
std::vector<std::string> sgrSequences(const std::string& output) {
    std::vector<std::string> found;
    for (std::size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 1)) {
        std::size_t end = output.find_first_not_of("0123456789;", at + 2);
        if (end != std::string::npos && output[end] == 'm') {
            found.push_back(output.substr(at, end + 1 - at));
        }
    }
    return found;
}

// Every cell of the screen on black; the first one that is not, if any.
std::string firstCellNotOnBlack(const PtySession& s) {
    for (int r = 1; r <= s.rows(); ++r) {
        for (int c = 1; c <= s.columns(); ++c) {
            CellAttributes a = s.cell(c, r);
            if (a.backgroundDefault || a.background != 0) {
                return "column " + std::to_string(c) + " row " + std::to_string(r) + " background " +
                       std::to_string(a.background);
            }
        }
    }
    return "";
}

TEST(LightTerminal, WhiteOrNoAnswerShowsTheBlackScreenFromTheFirstGlyphToTheEnd) {
  for (const char* background : {"rgb:ffff/ffff/ffff", ""}) {
    SCOPED_TRACE(background);
    SpawnOptions options;
    options.backgroundColour = background;
    PtySession s(options);
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);

    // The intro: black comes with the first colour, before the first glyph.
    const std::string& out = s.output();
    const std::size_t asked = out.find(startQuery);
    ASSERT_NE(asked, std::string::npos) << "the start-up query did not ask the background";
    const std::size_t firstGlyph = out.find("\xE2\x95\x94");  // the banner's corner
    ASSERT_NE(firstGlyph, std::string::npos);
    EXPECT_EQ(out.substr(asked + startQuery.size(), firstGlyph - asked - startQuery.size()), "\x1b[0;40;94m");
    const int banner = s.findRow(std::string(bannerTitle));
    ASSERT_NE(banner, 0) << dump(s);
    for (int c : {1, 40, 79}) {
        EXPECT_EQ(s.cell(c, banner).background, 0) << "column " << c << dump(s);
        EXPECT_EQ(s.cell(c, banner).foreground, lightBlue) << "column " << c;
    }
    // The intro's line ends erase the rest of their rows in black.
    for (int c = 1; c <= s.columns(); ++c) {
        EXPECT_EQ(s.cell(c, banner + 1).background, 0) << "column " << c << dump(s);
    }
    const int prompt = s.findRow(startPrompt);
    EXPECT_EQ(s.cell(1, prompt).background, 0);
    EXPECT_EQ(s.cell(1, prompt).foreground, lightRed);
    EXPECT_TRUE(s.cell(1, prompt).blink);

    // The clear fills the whole screen with black, and so does every row
    // that scrolls in after it.
    const std::size_t beforeClear = out.size();
    s.type("\r");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);
    const std::size_t clear = out.find("\x1b[H\x1b[2J", beforeClear);
    ASSERT_NE(clear, std::string::npos);
    EXPECT_EQ(firstCellNotOnBlack(s), "") << dump(s);
    const std::vector<std::pair<int, std::string>> answers = {{1, "5"}, {2, "200"}, {3, "1"}, {4, "64"}, {5, "1"}};
    ASSERT_NO_FATAL_FAILURE(answerEach(s, answers));
    ASSERT_TRUE(waitForPrompt(s, question(7).prompt)) << dump(s);
    EXPECT_EQ(firstCellNotOnBlack(s), "") << "after the screen scrolled" << dump(s);
    EXPECT_EQ(s.cell(1, s.cursor().row).foreground, white) << dump(s);

    // Every reset in the run carries black; no other background is sent.
    for (const std::string& sgr : sgrSequences(out)) {
        EXPECT_TRUE(sgr.rfind("\x1b[0;", 0) != 0 || sgr.rfind("\x1b[0;40;", 0) == 0) << ::testing::PrintToString(sgr);
        EXPECT_EQ(sgr.find("49"), std::string::npos) << ::testing::PrintToString(sgr);
    }

    // The end gives the terminal its own colours back.
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
    EXPECT_TRUE(out.ends_with("\x1b[0m\x1b[?7h\x1b[?25h")) << ::testing::PrintToString(out.substr(out.size() - 20));
    EXPECT_EQ(terminalLeftProblems(s), "");
  }
}

// The same keys on terminals that answer dark: the very same bytes, none of
// them black.
TEST(LightTerminal, DarkAnswersSendTheSameBytes) {
    auto run = [](const std::string& background) {
        SpawnOptions options;
        options.backgroundColour = background;
        PtySession s(options);
        EXPECT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
        s.type("\r");
        answerEach(s, {{1, "5"}, {2, "200"}, {3, "1"}, {4, "64"}, {5, "1"}});
        EXPECT_TRUE(waitForPrompt(s, question(7).prompt)) << dump(s);
        for (int c = 1; c <= s.columns(); ++c) {
            EXPECT_TRUE(s.cell(c, s.rows()).backgroundDefault) << "column " << c << dump(s);
        }
        expectBreakEnds(s);
        return s.output();
    };
    const std::string dark = run("rgb:0000/0000/0000");
    const std::string grey = run("rgb:7f7f/7f7f/7f7f");
    EXPECT_EQ(grey, dark);
    EXPECT_NE(dark.find(startQuery), std::string::npos);
    for (const std::string& sgr : sgrSequences(dark)) {
        EXPECT_EQ(sgr.find("40"), std::string::npos) << ::testing::PrintToString(sgr);
    }
}

}  // namespace
}  // namespace kadlemor::e2e
