#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fixtures/DialogueFixture.h"
#include "questionnaire/Catalogue.h"
#include "questionnaire/QuestionEngine.h"
#include "questionnaire/Transcript.h"
#include "questionnaire/WholeRun.h"
#include "support/MemoryTerminal.h"
#include "support/Text.h"

namespace kadlemor {
namespace {

using Lines = std::vector<std::string>;
using testing::repeated;

constexpr std::size_t introLines = 25;

// One catalogue question on a console of its own.
struct OneQuestion {
    testing::MemoryTerminal terminal;
    Console console{terminal.session()};
    QuestionEngine engine{console};
    ScoreSheet sheet;
    const CatalogueEntry& entry;

    explicit OneQuestion(std::size_t number) : entry(catalogue()[number - 1]) {}
    void ask() { engine.ask(entry, sheet, false); }
};

// ---- The golden rendering ----

// What question n writes at its first asking, up to the wait for the answer;
// "|" marks where the cursor waits.
Lines firstAsking(std::size_t number) {
    OneQuestion one(number);
    try {
        one.ask();
        ADD_FAILURE() << "the question was answered without a key";
    } catch (const testing::KeyboardExhausted&) {
    }
    Lines lines = testing::readTranscript(one.terminal.output()).texts();
    lines.back() += "|";
    return lines;
}

// The numbers behind "points" in a golden question's facts.
std::vector<std::uint16_t> pointsIn(std::string_view facts) {
    std::vector<std::uint16_t> points;
    const std::size_t at = facts.find("points");
    if (at == std::string_view::npos) {
        return points;
    }
    int value = -1;
    for (char c : facts.substr(at)) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (value >= 0) {
            points.push_back(static_cast<std::uint16_t>(value));
            value = -1;
        }
    }
    if (value >= 0) {
        points.push_back(static_cast<std::uint16_t>(value));
    }
    return points;
}

// How many invalid-value blocks question n shows for these typed lines
// before it takes an answer.
std::size_t blocksBeforeAnswer(std::size_t number, std::string_view typed) {
    OneQuestion one(number);
    one.terminal.type(typed);
    one.ask();
    one.console.flush();
    return testing::invalidBlocks(one.terminal.output());
}

// The option lines of a golden box: those between its separator and its
// bottom line.
std::size_t optionsIn(const fixtures::GoldenQuestion& golden) {
    std::size_t bottom = 3;
    while (bottom < golden.lineCount() && !golden.line(bottom).starts_with("╚")) {
        ++bottom;
    }
    return bottom - 3;
}

// The columns between the two frame lines of each menu's box, by question.
const std::map<int, int> innerWidths = {
    {1, 21},  {3, 16},  {5, 29},  {7, 29},  {9, 24},  {11, 25}, {12, 23}, {14, 20}, {15, 19}, {16, 14},
    {17, 22}, {18, 29}, {19, 34}, {20, 23}, {21, 24}, {22, 28}, {23, 32}, {24, 16}, {25, 34},
};

TEST(Catalogue, EveryQuestionIsWrittenAsTheGoldenRenderingShows) {
    ASSERT_EQ(catalogue().size(), fixtures::golden.size());
    for (const fixtures::GoldenQuestion& golden : fixtures::golden) {
        SCOPED_TRACE("question " + std::to_string(golden.number));
        const Lines written = firstAsking(static_cast<std::size_t>(golden.number));
        EXPECT_EQ(written, testing::linesOf(golden.rendering));
        const auto width = innerWidths.find(golden.number);
        ASSERT_EQ(width != innerWidths.end(), golden.isMenu());
        if (golden.isMenu()) {
            // Every line of the box, from its top to its bottom, spans the
            // box's width and its two frame lines.
            const std::size_t boxLines = optionsIn(golden) + 4;
            ASSERT_GE(written.size(), boxLines);
            for (std::size_t i = 0; i < boxLines; ++i) {
                EXPECT_EQ(testing::columnsOf(written[i]), width->second + 2) << written[i];
            }
        }
    }
}

TEST(Catalogue, AnswersDoWhatTheGoldenFactsSay) {
    for (const fixtures::GoldenQuestion& golden : fixtures::golden) {
        SCOPED_TRACE("question " + std::to_string(golden.number) + ": " + std::string(golden.facts));
        const auto number = static_cast<std::size_t>(golden.number);
        const std::vector<std::uint16_t> points = pointsIn(golden.facts);
        OneQuestion one(number);
        if (golden.isMenu()) {
            // An option number with a bit above the low 8: only a 16-bit
            // answer sees it, and 258 is then no option.
            EXPECT_EQ(blocksBeforeAnswer(number, "258\r1\r"), golden.says("of 16 bits") ? 1U : 0U);
            const std::size_t options = optionsIn(golden);
            if (!golden.says("sets the processor type")) {
                ASSERT_EQ(points.size(), options);
            }
            for (std::size_t k = 1; k <= options; ++k) {
                const std::int16_t before = one.sheet.total();
                one.terminal.type(std::to_string(k) + "\r");
                one.ask();
                const int added = one.sheet.total() - before;
                EXPECT_EQ(added, golden.says("sets the processor type") ? 0 : points[k - 1]) << "option " << k;
            }
        } else if (golden.isYesNo()) {
            ASSERT_EQ(points.size(), 1U);
            one.terminal.type("n\r");
            one.ask();
            EXPECT_EQ(one.sheet.total(), 0);
            one.terminal.type("a\r");
            one.ask();
            EXPECT_EQ(one.sheet.total(), points[0]);
        } else {
            // A point reads only as a real number.
            EXPECT_EQ(blocksBeforeAnswer(number, "0.5\r0\r"), golden.says("real number") ? 0U : 1U);
        }
        EXPECT_EQ(one.terminal.keysLeft(), 0U);
    }
}

// ---- Whole runs through the catalogue ----

struct RunCase {
    const char* name;
    std::map<int, std::string> answers;
    std::int16_t total;
    std::size_t invalidBlocks;
};

TEST(Catalogue, WholeRunsScoreTheirAnswers) {
    const RunCase cases[] = {
        {"lowest answers everywhere", {}, 0, 0},
        // Every menu and A/N at its most: one run cannot wrap the 16-bit total.
        {"most points everywhere",
         {{1, "11"}, {3, "5"}, {5, "12"}, {7, "6"}, {8, "a"}, {9, "3"}, {11, "5"}, {12, "6"}, {13, "a"},
          {14, "12"}, {15, "8"}, {16, "3"}, {17, "9"}, {18, "4"}, {19, "6"}, {20, "8"}, {21, "8"}, {22, "5"},
          {23, "3"}, {24, "13"}, {25, "7"}},
         2320,
         0},
        {"the worked example and some points",
         {{1, "5"}, {2, "200"}, {3, "3"}, {4, "32"}, {5, "2"}, {6, "24"}, {7, "5"}, {8, "a"}, {10, "2"},
          {13, "a"}, {14, "12"}, {20, "8"}, {25, "4"}},
         1172 + 40 + 10 + 90 + 20 + 40 + 260 + 250 + 10,
         0},
        {"processor 7 is factor 5, 12 is invalid", {{1, "12\r7"}, {2, "100"}}, 500, 1},
        {"cd/dvd 13 and 258 are invalid, 11 asks the speed", {{5, "13\r258\r11"}, {6, "300"}}, 80 + 44, 2},
        {"cd/dvd 12 skips the speed", {{5, "12"}}, 130, 0},
        {"microphone x is invalid, a adds 20", {{8, "x\ra"}}, 20, 1},
        {"graphics 0,5 is invalid, 0.5 gives 5", {{10, "0,5\r0.5"}}, 5, 1},
        {"graphics that cannot be scored is asked again", {{10, "1e38\r-4"}}, -40, 1},
        {"the rest of the real answer answers question 11", {{10, "0.5 3"}, {11, ""}}, 5 + 55, 0},
        {"menu 257 is option 1, 256 invalid", {{14, "256\r257"}, {24, "14\r13"}}, 240, 2},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WholeRun whole;
        whole.play(testing::runKeys(c.answers));
        EXPECT_EQ(testing::shownTotal(whole.transcript()), c.total);
        EXPECT_EQ(whole.terminal.keysLeft(), 0U);
        EXPECT_EQ(testing::invalidBlocks(whole.terminal.output()), c.invalidBlocks);
    }
}

TEST(Catalogue, SkippedSpeedQuestionLeavesOneEmptyLineBetweenItsNeighbours) {
    testing::WholeRun whole;
    whole.play(testing::runKeys({{5, "3"}}));
    const Lines lines = whole.transcript().texts(introLines);
    const auto cdAnswer = std::find(lines.begin(), lines.end(), "Zadej typ mechaniky na CD/DVD: 3");
    ASSERT_NE(cdAnswer, lines.end());
    ASSERT_GE(lines.end() - cdAnswer, 3);
    EXPECT_EQ(cdAnswer[1], "");
    EXPECT_EQ(cdAnswer[2], "╔" + repeated("═", 29) + "╗");
    EXPECT_EQ(cdAnswer[3], "║ TYP ZVUKOVE KARTY" + repeated(" ", 11) + "║");
    EXPECT_EQ(testing::shownTotal(whole.transcript()), 60);  // the DVD-ROM's points alone
}

TEST(Catalogue, HintLinesStandBeforeThePromptAtEveryAsking) {
    testing::WholeRun whole;
    whole.play(testing::runKeys({{2, "x\r100"}, {24, "0\r1"}}));
    const Lines lines = whole.transcript().texts(introLines);
    const std::string clockHint = "Pokud mate vice procesoru, sectete jejich frekvence.";
    const std::string diskHint = "V pripade, ze mate vice disku, sectete jejich kapacity.";
    std::vector<std::string> around;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        if (lines[i] == clockHint || lines[i] == diskHint) {
            around.push_back(lines[i - 1] + "|" + lines[i + 1]);
        }
    }
    const std::string diskBottom = "╚" + repeated("═", 16) + "╝";
    EXPECT_EQ(around, (std::vector<std::string>{
                          "|Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecnou): x",
                          "|Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecnou): 100",
                          diskBottom + "|Zadej velikost HDD: 0",
                          diskBottom + "|Zadej velikost HDD: 1",
                      }));
}

}  // namespace
}  // namespace kadlemor
