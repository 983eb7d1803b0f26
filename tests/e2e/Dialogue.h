#pragma once

// What the tests know of kadlemor's dialogue: its prompts, boxes and key
// prompts as they appear on the terminal, and waits that tell where in the
// dialogue the program stands.

#include <array>
#include <utility>
#include <vector>
#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "e2e/Harness.h"
#include "fixtures/DialogueFixture.h"
#include "fixtures/DialogueTexts.h"
#include "support/Text.h"

namespace kadlemor::e2e {

enum class Asked { menu, yesNo, entry };

struct QuestionFacts {
    int number;
    Asked kind;
    std::string_view title;  // the box title of a menu
    int innerWidth;          // of a menu's box
    std::string_view prompt;
};

using testing::columnsOf;
using testing::repeated;
using testing::trimmed;

// Taken from the golden rendering that the catalogue's unit test checks.
constexpr QuestionFacts factsOf(const fixtures::GoldenQuestion& golden) {
    QuestionFacts facts{golden.number, Asked::entry, "", 0, golden.prompt()};
    if (golden.isYesNo()) {
        facts.kind = Asked::yesNo;
    } else if (golden.isMenu()) {
        facts.kind = Asked::menu;
        // "║ TITLE   ║": the title behind the frame and a blank, before the
        // filling blanks.
        std::string_view title = golden.line(1);
        title.remove_prefix(title.find(' ') + 1);
        title = title.substr(0, title.find("  ") == std::string_view::npos ? title.rfind(' ') : title.find("  "));
        facts.title = title;
        facts.innerWidth = columnsOf(golden.line(0)) - 2;
    }
    return facts;
}

inline constexpr std::array<QuestionFacts, fixtures::questionCount> questions = [] {
    std::array<QuestionFacts, fixtures::questionCount> facts{};
    for (std::size_t i = 0; i < facts.size(); ++i) {
        facts[i] = factsOf(fixtures::golden[i]);
    }
    return facts;
}();

inline const QuestionFacts& question(int number) { return questions.at(static_cast<std::size_t>(number - 1)); }

using fixtures::bannerTitle;
using fixtures::continuePrompt;
using fixtures::fileFailed;
using fixtures::fileOffer;
using fixtures::fileWritten;
using fixtures::finalPrompt;
using fixtures::invalidValue;
using fixtures::printFailed;
using fixtures::printing;
using fixtures::printOffer;
using fixtures::startPrompt;

// Colours in the PC's numbering.
inline constexpr int lightBlue = 9;
inline constexpr int lightGreen = 10;
inline constexpr int lightRed = 12;
inline constexpr int white = 15;

// How the frame characters look: their Unicode glyphs in a UTF-8 locale,
// ASCII stand-ins elsewhere.
struct Glyphs {
    std::string_view topLeft, topRight, bottomLeft, bottomRight, leftT, rightT, horizontal,
        vertical;
};
inline constexpr Glyphs unicodeGlyphs{"\u2554", "\u2557", "\u255A", "\u255D",
                                      "\u2560", "\u2563", "\u2550", "\u2551"};
inline constexpr Glyphs asciiGlyphs{"+", "+", "+", "+", "+", "+", "=", "|"};

inline std::string boxTop(int inner, const Glyphs& g = unicodeGlyphs) {
    return std::string(g.topLeft) + repeated(g.horizontal, inner) + std::string(g.topRight);
}
inline std::string boxSeparator(int inner, const Glyphs& g = unicodeGlyphs) {
    return std::string(g.leftT) + repeated(g.horizontal, inner) + std::string(g.rightT);
}
inline std::string boxBottom(int inner, const Glyphs& g = unicodeGlyphs) {
    return std::string(g.bottomLeft) + repeated(g.horizontal, inner) + std::string(g.bottomRight);
}
// A line of text in the box: "║ text   ║" (text in ASCII).
inline std::string boxLine(std::string_view text, int inner, const Glyphs& g = unicodeGlyphs) {
    std::string line = std::string(g.vertical) + " " + std::string(text);
    line += std::string(static_cast<std::size_t>(inner - 1) - text.size(), ' ');
    return line + std::string(g.vertical);
}
inline std::string bannerMiddle(const Glyphs& g = unicodeGlyphs) {
    return std::string(g.leftT) + repeated(g.horizontal, 27) + std::string(bannerTitle) +
           repeated(g.horizontal, 27) + std::string(g.rightT);
}

// A prompt's row with an answer typed after it.
inline std::string promptRow(std::string_view prompt, std::string_view typed) {
    return trimmed(std::string(prompt) + std::string(typed));
}

// The program waits at this prompt: the cursor stands right behind it, with
// nothing typed yet.
inline bool atPrompt(const PtySession& s, std::string_view prompt) {
    Cursor c = s.cursor();
    return s.row(c.row) == trimmed(prompt) &&
           c.column == static_cast<int>(prompt.size()) + 1;
}

inline ::testing::AssertionResult waitForPrompt(PtySession& s, std::string_view prompt,
                          std::chrono::milliseconds timeout = defaultTimeout) {
    return s.waitFor([&] { return atPrompt(s, prompt); }, timeout);
}

// The line with this text is written and ended: the cursor stands in column 1
// of the row below it.
inline ::testing::AssertionResult waitForLineEnded(PtySession& s, std::string_view text,
                             std::chrono::milliseconds timeout = defaultTimeout) {
    return s.waitFor(
        [&] {
            int r = s.findRow(text);
            return r > 0 && s.cursor().row == r + 1 && s.cursor().column == 1;
        },
        timeout);
}

// After the program's end: what is wrong with the terminal it left, for the
// shell that goes on in it (empty when nothing): its settings as found, the
// default colours (background too) without blink, autowrap on.
inline std::string terminalLeftProblems(PtySession& s) {
    std::string problems = s.termiosDifference();
    const Cursor at = s.cursor();
    if (at.column != 1) {
        problems += "the cursor is not at the start of a row; ";
        return problems;
    }
    // The shell's next prompt, longer than a row.
    std::string shell(static_cast<std::size_t>(s.columns()) + 6, 'x');
    shell[0] = '$';
    s.writeLocally(shell);
    const int r = s.findRow("$xxxx");
    if (r == 0) {
        problems += "the shell's text is not on the screen; ";
        return problems;
    }
    CellAttributes a = s.cell(1, r);
    if (a.foreground != -1 || a.blink || !a.backgroundDefault) {
        problems += "the colours are not reset (colour ";
        problems += std::to_string(a.foreground);
        problems += a.backgroundDefault ? "" : " on " + std::to_string(a.background);
        problems += a.blink ? ", blinking); " : "); ";
    }
    if (r == s.rows() || s.row(r + 1) != "xxxxxx") {
        problems += "autowrap is off; ";
    }
    return problems;
}

// For failure messages: the screen with row numbers.
inline std::string dump(const PtySession& s) { return s.screenDump(); }

// A program whose console has no blink (the Windows program under wine) is
// run with KADLEMOR_E2E_NO_BLINK set, and its blink is not looked at.
inline bool blinkShown() { return std::getenv("KADLEMOR_E2E_NO_BLINK") == nullptr; }

// The cells from one column to another of a row are in this colour, blinking
// or not, on the terminal's own background.
inline void expectColour(const PtySession& s, int row, int fromColumn, int toColumn, int colour,
                         bool blink) {
    for (int c = fromColumn; c <= toColumn; ++c) {
        CellAttributes a = s.cell(c, row);
        EXPECT_EQ(a.foreground, colour) << "column " << c << " row " << row << dump(s);
        if (blinkShown()) {
            EXPECT_EQ(a.blink, blink) << "column " << c << " row " << row;
        }
        EXPECT_TRUE(a.backgroundDefault) << "column " << c << " row " << row;
    }
}

// Waits for question n's prompt, then types the answer and Enter.
inline void answer(PtySession& s, int n, const std::string& text) {
    ASSERT_TRUE(waitForPrompt(s, question(n).prompt)) << "question " << n << dump(s);
    s.type(text + "\r");
}

// Each question's answer in turn, typed once its prompt is shown.
inline void answerEach(PtySession& s, const std::vector<std::pair<int, std::string>>& answers) {
    for (const auto& [n, text] : answers) {
        ASSERT_NO_FATAL_FAILURE(answer(s, n, text));
    }
}

// From the intro, its closing line ended, to question 1's prompt.
inline void reachQuestionOne(PtySession& s) {
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    s.type("\r");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);
}

// At question 1's bare prompt: "5" typed shows beside the prompt alone,
// with the cursor after it, and Enter takes it (question 2 follows), so
// nothing before it reached the typed line.
inline void expectFiveTypedAloneAndTaken(PtySession& s) {
    s.type("5");
    s.settle();
    const Cursor at = s.cursor();
    EXPECT_EQ(s.row(at.row), promptRow(question(1).prompt, "5")) << dump(s);
    EXPECT_EQ(at.column, static_cast<int>(question(1).prompt.size()) + 2) << dump(s);
    s.type("\r");
    ASSERT_TRUE(waitForPrompt(s, question(2).prompt)) << "the answer was not 5 alone" << dump(s);
}

// From the intro to question 2's prompt, question 1 answered with 5.
inline void reachQuestionTwo(PtySession& s) {
    ASSERT_TRUE(s.waitForText(startPrompt)) << dump(s);
    s.type("\r");
    ASSERT_NO_FATAL_FAILURE(answer(s, 1, "5"));
    ASSERT_TRUE(waitForPrompt(s, question(2).prompt)) << dump(s);
}

// At question 2 with "12" typed, in the prompt's colour.
inline void reachQuestionTwoWithTwelveTyped(PtySession& s) {
    ASSERT_NO_FATAL_FAILURE(reachQuestionTwo(s));
    s.type("12");
    const int behindTyped = static_cast<int>(question(2).prompt.size()) + 3;
    ASSERT_TRUE(s.waitFor([&] { return s.cursor().column == behindTyped; })) << dump(s);
}

// What arrived before the intro's key (`what`) neither ended the intro's
// wait nor stands typed at question 1: no box yet, and one key brings
// question 1 with nothing behind its prompt.
inline void expectIntroWaitsThenFirstQuestionUntouched(PtySession& s, std::string_view what) {
    s.settle();
    EXPECT_EQ(s.findRow(boxTop(21)), 0) << what << " ended the intro" << dump(s);
    s.type("x");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);
    s.settle();
    EXPECT_TRUE(atPrompt(s, question(1).prompt)) << what << " was typed" << dump(s);
}

// The break key ends the run with status 255 and the terminal's settings
// as found.
inline void expectBreakEnds(PtySession& s) {
    s.type("\x03");
    auto status = s.waitExit();
    ASSERT_TRUE(status.has_value()) << dump(s);
    EXPECT_TRUE(status->exited) << status->describe();
    EXPECT_EQ(status->shellStatus(), 255) << status->describe();
    EXPECT_EQ(s.termiosDifference(), "");
}

// The key at the final screen's prompt ends the run with status 0 and the
// terminal's settings as found.
inline void expectNormalEnd(PtySession& s) {
    ASSERT_TRUE(s.waitForText(std::string(finalPrompt))) << dump(s);
    s.type("k");
    auto status = s.waitExit();
    ASSERT_TRUE(status.has_value()) << dump(s);
    EXPECT_EQ(status->shellStatus(), 0) << status->describe();
    EXPECT_EQ(s.termiosDifference(), "");
}

}  // namespace kadlemor::e2e
