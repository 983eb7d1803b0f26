/*
 * Checks the questionnaire's questions one at a time against a golden rendering and its facts,
 * then against limits their data has to keep, and at last through whole runs from the intro to
 * question 25. The tests work on a FullRun, whose memory terminal is given its keys before
 * anything is asked and whose output is read back as transcript lines. Where the effect of an
 * answer matters rather than its typing, a test calls the entry's accept directly and looks at the
 * score sheet. Question numbers start at 1 and catalogue positions at 0, hence the "number - 1"
 * throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "fixtures/DialogueFixture.h"
#include "questionnaire/Catalogue.h"
#include "questionnaire/TestRun.h"
#include "questionnaire/Transcript.h"
#include "support/MemoryTerminal.h"
#include "support/Text.h"

namespace kadlemor {
namespace {

using Lines = std::vector<std::string>;
using testing::repeated;

constexpr std::size_t introLines = 25;

// A run with the score model and the catalogue, as the program builds it
// before the report's closing steps.
struct FullRun {
    testing::MemoryTerminal terminal;
    // Must stay below the terminal: members are built in the order they are declared, and this one
    // takes its session from the terminal.
    TestRun run{terminal.session()};

    FullRun() {
        addScoreModel(run);
        addCatalogue(run);
    }
};

// The size test comes first because the subtraction is unsigned: for a text shorter than the
// suffix it would wrap, and substr would throw.
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// ---- The golden rendering ----

// What question n writes at its first asking, up to the wait for the answer;
// "|" marks where the cursor waits.
Lines firstAsking(std::size_t number) {
    FullRun full;
    const CatalogueEntry& entry = full.run.catalogue().at(number - 1);
    try {
        // No key has been typed, so the question writes itself and then fails to read. The
        // exception is the expected way out, and a normal return is the failure.
        full.run.engine().ask(entry.question, entry.accept, false);
        ADD_FAILURE() << "the question was answered without a key";
    } catch (const testing::KeyboardExhausted&) {
    }
    Lines lines = testing::readTranscript(full.terminal.output()).texts();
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
    // -1 means that no number is being read, which keeps a real 0 apart from no digits at all.
    // "points 0, 15" gives 0 at the comma, then 1 and 1 * 10 + 5 = 15. Every run of digits after
    // the word counts, so the facts may hold no other number behind it.
    int value = -1;
    for (char c : facts.substr(at)) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (value >= 0) {
            points.push_back(static_cast<std::uint16_t>(value));
            value = -1;
        }
    }
    // A number that ends the text has no character after it to push it, so it is stored here.
    if (value >= 0) {
        points.push_back(static_cast<std::uint16_t>(value));
    }
    return points;
}

// How many invalid-value blocks question n shows for these typed lines
// before it takes an answer.
std::size_t blocksBeforeAnswer(std::size_t number, std::string_view typed) {
    FullRun full;
    full.terminal.type(typed);
    const CatalogueEntry& entry = full.run.catalogue().at(number - 1);
    // Returns once a line is accepted; lines behind that one stay unread and add no block.
    full.run.engine().ask(entry.question, entry.accept, false);
    full.run.console().flush();
    return testing::invalidBlocks(full.terminal.output());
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
    FullRun full;
    ASSERT_EQ(full.run.catalogue().size(), fixtures::golden.size());
    for (const fixtures::GoldenQuestion& golden : fixtures::golden) {
        SCOPED_TRACE("question " + std::to_string(golden.number));
        const Lines written = firstAsking(static_cast<std::size_t>(golden.number));
        EXPECT_EQ(written, testing::linesOf(golden.rendering));
        const auto width = innerWidths.find(golden.number);
        // The width table must name exactly the menus. Being an ASSERT, this also stops the test
        // before the width of a missing entry is read below.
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
        FullRun full;
        const CatalogueEntry& entry = full.run.catalogue().at(number - 1);
        const ScoreSheet& sheet = full.run.scoreSheet();
        ASSERT_TRUE(entry.accept);
        EXPECT_EQ(static_cast<bool>(entry.askIf), golden.says("asked after a CD-ROM drive"));
        const std::vector<std::uint16_t> points = pointsIn(golden.facts);
        if (golden.isMenu()) {
            // In the check that follows, a menu that sees only the low 8 bits reads 258 as 258 -
            // 256 = 2, an option, and shows no block. One of 16 bits refuses it with one block and
            // then takes the 1.
            ASSERT_TRUE(std::holds_alternative<MenuQuestion>(entry.question));
            // An option number with a bit above the low 8: only a 16-bit
            // answer sees it, and 258 is then no option.
            EXPECT_EQ(blocksBeforeAnswer(number, "258\r1\r"), golden.says("of 16 bits") ? 1U : 0U);
            const std::size_t options = optionsIn(golden);
            for (std::uint16_t k = 1; k <= options; ++k) {
                // All options are given to the same run, so points pile up from one to the next;
                // only the difference belongs to option k.
                const std::int16_t before = sheet.total();
                Answer answer;
                answer.option = k;
                EXPECT_TRUE(entry.accept(answer));
                if (golden.says("sets the processor type")) {
                    EXPECT_EQ(sheet.cpuType(), k);
                    EXPECT_EQ(sheet.total(), before);
                } else {
                    ASSERT_EQ(points.size(), options);
                    EXPECT_EQ(sheet.total() - before, points[k - 1U]) << "option " << k;
                }
            }
        } else if (golden.isYesNo()) {
            ASSERT_TRUE(std::holds_alternative<YesNoQuestion>(entry.question));
            ASSERT_EQ(points.size(), 1U);
            Answer answer;
            // N goes first, while the total is still 0. The total after A is then exactly the
            // points for yes.
            answer.letter = 'N';
            EXPECT_TRUE(entry.accept(answer));
            EXPECT_EQ(sheet.total(), 0);
            answer.letter = 'A';
            EXPECT_TRUE(entry.accept(answer));
            EXPECT_EQ(sheet.total(), points[0]);
        } else {
            // In the check that follows, a whole-number question refuses 0.5 with one block and
            // takes the 0 behind it; a real one takes 0.5 at once.
            ASSERT_TRUE(std::holds_alternative<EntryQuestion>(entry.question));
            // A point reads only as a real number.
            EXPECT_EQ(blocksBeforeAnswer(number, "0.5\r0\r"), golden.says("real number") ? 0U : 1U);
        }
    }
}

bool printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes of UTF-8 letters would be negative where char is signed and
        // would fail the test for 32.
        const auto code = static_cast<unsigned char>(c);
        return code >= 32 && code != 127;
    });
}

TEST(Catalogue, DataKeepsTheEngineInvariants) {
    FullRun full;
    unsigned mostPoints = 0;
    for (std::size_t number = 1; number <= 25; ++number) {
        SCOPED_TRACE("question " + std::to_string(number));
        const Question& question = full.run.catalogue()[number - 1].question;
        std::string_view prompt;
        if (const auto* q = std::get_if<MenuQuestion>(&question)) {
            prompt = q->prompt;
            EXPECT_GE(q->options.size(), 3U);
            EXPECT_LE(q->options.size(), 13U);
            std::size_t longest = q->title.size();
            unsigned best = 0;
            for (std::size_t k = 1; k <= q->options.size(); ++k) {
                const std::string_view text = q->options[k - 1].text;
                // An option takes its number, three more columns and its text: option 12 with 8
                // characters needs 2 + 3 + 8 = 13. The frame must then be at least 15 wide inside,
                // two more than the longest line.
                longest = std::max(longest, std::to_string(k).size() + 3 + text.size());
                EXPECT_TRUE(printable(text)) << text;
                // A run takes one option per menu, so only the best one counts towards the most
                // points possible.
                best = std::max<unsigned>(best, q->options[k - 1].points);
            }
            mostPoints += best;
            EXPECT_GE(q->innerWidth, longest + 2);
            EXPECT_TRUE(printable(q->title));
            for (std::string_view hint : q->hintLines) {
                EXPECT_TRUE(printable(hint)) << hint;
            }
        } else if (const auto* q = std::get_if<YesNoQuestion>(&question)) {
            prompt = q->prompt;
            mostPoints += q->pointsForYes;
        } else {
            const auto& e = std::get<EntryQuestion>(question);
            prompt = e.prompt;
            for (std::string_view hint : e.hintLines) {
                EXPECT_TRUE(printable(hint)) << hint;
            }
        }
        EXPECT_TRUE(printable(prompt)) << prompt;
        // Exactly one blank parts the prompt from what the user types.
        EXPECT_TRUE(endsWith(prompt, " ") && !endsWith(prompt, "  ")) << prompt;
    }
    // The menu and A/N points of one run cannot wrap the 16-bit total.
    EXPECT_EQ(mostPoints, 2320U);
}

// ---- Whole runs through the catalogue ----

// The typed lines for questions 1 to 25, question 6 left out; an override
// may hold several lines (invalid answers first) and, for question 6, adds
// its answer.
std::string typedAnswers(const std::map<int, std::string>& overrides) {
    std::map<int, std::string> answers = {
        {1, "1"},  {2, "0"},  {3, "1"},  {4, "0"},  {5, "1"},  {7, "1"},  {8, "n"},  {9, "1"},  {10, "0"},
        {11, "1"}, {12, "1"}, {13, "n"}, {14, "1"}, {15, "1"}, {16, "1"}, {17, "1"}, {18, "1"}, {19, "1"},
        {20, "1"}, {21, "1"}, {22, "1"}, {23, "1"}, {24, "1"}, {25, "1"},
    };
    for (const auto& [number, text] : overrides) {
        answers[number] = text;
    }
    std::string keys = "k";  // the intro's key
    // The map hands out its entries by rising number, so an added answer to question 6 is typed
    // between those to 5 and 7.
    for (const auto& [number, text] : answers) {
        // An empty text types nothing, not even Enter, for a question answered by what is left of
        // an earlier line.
        if (!text.empty()) {
            keys += text + "\r";
        }
    }
    return keys;
}

struct RunCase {
    const char* name;
    std::map<int, std::string> answers;
    // Signed, because a negative entry can take the total below zero: -4 at question 10 gives -40.
    std::int16_t total;
    std::size_t invalidBlocks;
};

TEST(Catalogue, WholeRunsScoreTheirAnswers) {
    // Answers not named keep their defaults, which score 0 in all, so a total comes from the
    // overrides alone: factor 5 at 100 MHz is 500. Menus differ in width: at question 5, 258 is
    // invalid, while at question 14, 257 is read as 257 - 256 = 1 and 256 as 0, which is no
    // option.
    const RunCase cases[] = {
        {"lowest answers everywhere", {}, 0, 0},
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
        FullRun full;
        full.terminal.type(typedAnswers(c.answers));
        EXPECT_EQ(full.run.run(), 0);
        EXPECT_EQ(full.run.scoreSheet().total(), c.total);
        // A question skipped by mistake would shift the later answers or leave keys over, even
        // where the total happens to agree.
        EXPECT_EQ(full.terminal.keysLeft(), 0U);
        EXPECT_EQ(testing::invalidBlocks(full.terminal.output()), c.invalidBlocks);
    }
}

TEST(Catalogue, SkippedSpeedQuestionLeavesOneEmptyLineBetweenItsNeighbours) {
    FullRun full;
    full.terminal.type(typedAnswers({{5, "3"}}));
    full.run.run();
    const Lines lines = testing::readTranscript(full.terminal.output()).texts(introLines);
    const auto cdAnswer = std::find(lines.begin(), lines.end(), "Zadej typ mechaniky na CD/DVD: 3");
    ASSERT_NE(cdAnswer, lines.end());
    ASSERT_GE(lines.end() - cdAnswer, 3);
    EXPECT_EQ(cdAnswer[1], "");
    // The box of question 7 follows at once, 29 columns wide inside, with no trace of question 6.
    EXPECT_EQ(cdAnswer[2], "╔" + repeated("═", 29) + "╗");
    EXPECT_EQ(cdAnswer[3], "║ TYP ZVUKOVE KARTY" + repeated(" ", 11) + "║");
    EXPECT_EQ(full.run.scoreSheet().cdSpeed(), 0);
}

TEST(Catalogue, HintLinesStandBeforeThePromptAtEveryAsking) {
    FullRun full;
    // Each of the two questions gets one refused line and then a good one, so it is asked twice
    // and its hint has to appear twice.
    full.terminal.type(typedAnswers({{2, "x\r100"}, {24, "0\r1"}}));
    full.run.run();
    const Lines lines = testing::readTranscript(full.terminal.output()).texts(introLines);
    const std::string clockHint = "Pokud mate vice procesoru, sectete jejich frekvence.";
    const std::string diskHint = "V pripade, ze mate vice disku, sectete jejich kapacity.";
    std::vector<std::string> around;
    // The bounds leave out the first and the last line, so both neighbours exist. Writing i + 1 on
    // the left avoids a wrap when there are no lines.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        if (lines[i] == clockHint || lines[i] == diskHint) {
            around.push_back(lines[i - 1] + "|" + lines[i + 1]);
        }
    }
    const std::string diskBottom = "╚" + repeated("═", 16) + "╝";
    // Each entry is the line above the hint, a bar, and the line below it with the typed answer.
    // The disk menu's bottom line stands above both of its hints, so the box is drawn again for
    // the second asking.
    EXPECT_EQ(around, (std::vector<std::string>{
                          "|Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecnou): x",
                          "|Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecnou): 100",
                          diskBottom + "|Zadej velikost HDD: 0",
                          diskBottom + "|Zadej velikost HDD: 1",
                      }));
}

}  // namespace
}  // namespace kadlemor
