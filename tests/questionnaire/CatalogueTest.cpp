#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "questionnaire/Catalogue.h"
#include "questionnaire/TestRun.h"
#include "questionnaire/Transcript.h"
#include "support/MemoryTerminal.h"

namespace kadlemor {
namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t introLines = 25;

// A run with the score model and both catalogues, as the program builds it
// before the report's closing steps.
struct FullRun {
    testing::MemoryTerminal terminal;
    TestRun run{terminal};

    FullRun() {
        addScoreModel(run);
        addCatalogueOne(run);
        addCatalogueTwo(run);
    }

    const MenuQuestion& menu(std::size_t number) const {
        return std::get<MenuQuestion>(run.catalogue().at(number - 1).question);
    }
    Lines box(std::size_t number) {
        terminal.clearOutput();
        run.engine().drawBox(menu(number));
        Lines lines = testing::readTranscript(terminal.output()).texts();
        lines.pop_back();  // the empty rest behind the last line end
        return lines;
    }
};

std::string repeat(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// ---- The boxes ----

TEST(Catalogue, ProcessorTypeBoxLineByLine) {
    FullRun full;
    EXPECT_EQ(full.box(1), (Lines{
                               "╔═════════════════════╗",
                               "║ TYP CPU - MOZNOSTI  ║",
                               "╠═════════════════════╣",
                               "║ 1 - XT              ║",
                               "║ 2 - 286             ║",
                               "║ 3 - 386             ║",
                               "║ 4 - 486             ║",
                               "║ 5 - Pentium         ║",
                               "║ 6 - Pentium MMX     ║",
                               "║ 7 - Cyrix/AMD       ║",
                               "║ 8 - Cyrix/AMD MMX   ║",
                               "║ 9 - Celeron         ║",
                               "║ 10 - P II           ║",
                               "║ 11 - Xeon           ║",
                               "╚═════════════════════╝",
                           }));
}

TEST(Catalogue, JoystickBoxLineByLine) {
    FullRun full;
    EXPECT_EQ(full.box(16), (Lines{
                                "╔══════════════╗",
                                "║ JOYSTICK     ║",
                                "╠══════════════╣",
                                "║ 1 - Zadny    ║",
                                "║ 2 - Obycejny ║",
                                "║ 3 - Lepsi    ║",
                                "╚══════════════╝",
                            }));
}

TEST(Catalogue, MonitorSizesCarryTheInchSignInsideTheBox) {
    FullRun full;
    const Lines box = full.box(15);
    ASSERT_EQ(box.size(), 12U);
    EXPECT_EQ(box[3], "║ 1 - < 14\"" + repeat(" ", 9) + "║");
    EXPECT_EQ(box[4], "║ 2 - 14\"" + repeat(" ", 11) + "║");
    EXPECT_EQ(box[10], "║ 8 - > 21\"" + repeat(" ", 9) + "║");
}

TEST(Catalogue, EveryBoxIsFramedAndEveryLineHasTheBoxWidth) {
    FullRun full;
    for (std::size_t number = 1; number <= full.run.catalogue().size(); ++number) {
        if (!std::holds_alternative<MenuQuestion>(full.run.catalogue()[number - 1].question)) {
            continue;
        }
        SCOPED_TRACE("question " + std::to_string(number));
        const MenuQuestion& q = full.menu(number);
        const Lines box = full.box(number);
        const std::size_t width = std::size_t{q.innerWidth} + 2;
        ASSERT_EQ(box.size(), q.options.size() + 4);
        for (const std::string& line : box) {
            EXPECT_EQ(testing::columns(line), width) << line;
        }
        EXPECT_EQ(box.front(), "╔" + repeat("═", q.innerWidth) + "╗");
        EXPECT_EQ(box[2], "╠" + repeat("═", q.innerWidth) + "╣");
        EXPECT_EQ(box.back(), "╚" + repeat("═", q.innerWidth) + "╝");
        EXPECT_TRUE(startsWith(box[1], "║ " + std::string(q.title) + " ")) << box[1];
        for (std::size_t k = 1; k <= q.options.size(); ++k) {
            const std::string& line = box[k + 2];
            EXPECT_TRUE(startsWith(line, "║ " + std::to_string(k) + " - " + std::string(q.options[k - 1].text) + " "))
                << line;
        }
        // At least one blank before the right frame on every text line.
        for (std::size_t i = 1; i + 1 < box.size(); ++i) {
            EXPECT_TRUE(i == 2 || endsWith(box[i], " ║")) << box[i];
        }
    }
}

// ---- The data ----

struct MenuRow {
    std::size_t number;
    std::string_view title;
    std::uint8_t innerWidth;
    std::vector<std::uint16_t> points;
    std::string_view prompt;
};

TEST(Catalogue, MenusHaveTheirTitlesWidthsPointsAndPrompts) {
    const MenuRow rows[] = {
        {1, "TYP CPU - MOZNOSTI", 21, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Zadej typ CPU: "},
        {3, "VELIKOST CACHE", 16, {0, 20, 40, 80, 100}, "Zadej velikost cache: "},
        {5, "CD/DVD", 29, {0, 10, 60, 50, 60, 75, 90, 85, 95, 110, 80, 130}, "Zadej typ mechaniky na CD/DVD: "},
        {7, "TYP ZVUKOVE KARTY", 29, {0, 30, 50, 75, 90, 110}, "Zadej typ zvukove karty: "},
        {9, "TYP (POZITI) POCITACE", 24, {0, 40, 80}, "Zadej pouziti kompu: "},
        {11, "NESTANDARTNI MECHANIKY", 25, {0, 50, 55, 75, 90, 55}, "Zadej typ nestandartni mechaniky: "},
        {12, "TYP TISKARNY", 23, {0, 50, 75, 75, 90, 120}, "Zadej typ tiskarny: "},
        {14, "TYP MONITORU", 20, {0, 20, 50, 75, 100, 150, 170, 200, 210, 230, 240, 260}, "Zadej typ monitoru: "},
        {15, "VELIKOST MONITORU", 19, {0, 20, 40, 60, 80, 90, 100, 110}, "Zadej kolik palcu ma tvuj monitor: "},
        {16, "JOYSTICK", 14, {0, 20, 40}, "Zadej typ joysticku: "},
        {17, "ZVUKOVY VYSTUP", 22, {0, 10, 20, 30, 40, 50, 70, 90, 100}, "Zadej typ repro: "},
        {18, "KLAVESNICE", 29, {0, 30, 40, 50}, "Zadej typ klavesnice: "},
        {19, "MOUSE", 34, {0, 20, 30, 40, 50, 60}, "Zadej typ mysi: "},
        {20, "TYP PRIPOJENI K INETU", 23, {0, 20, 40, 50, 70, 120, 150, 250}, "Zadej typ pripojeni k Internetu: "},
        {21, "TYP PROPOJENI", 24, {0, 20, 40, 50, 70, 70, 120, 200}, "Zadej typ propojeni s okolnimi pocitaci: "},
        {22, "TYP 3D AKCELERATORU", 28, {0, 30, 70, 110, 150}, "Zadej typ 3d akceleratoru: "},
        {23, "TV A GRAFICKA KARTA", 32, {0, 20, 50}, "Zadej vztah mezi TV a kompem: "},
        {24, "VELIKOST DISKU", 16, {0, 20, 50, 75, 80, 100, 120, 140, 160, 180, 200, 220, 240}, "Zadej velikost HDD: "},
        {25, "OPERACNI SYSTEMY", 34, {0, 40, 70, 10, 20, 50, 120, 90, 100}, "Zadej nejlepe vyhovujici kombinaci OS: "},
    };
    FullRun full;
    for (const MenuRow& row : rows) {
        SCOPED_TRACE("question " + std::to_string(row.number));
        const MenuQuestion& q = full.menu(row.number);
        EXPECT_EQ(q.title, row.title);
        EXPECT_EQ(q.innerWidth, row.innerWidth);
        EXPECT_EQ(q.prompt, row.prompt);
        EXPECT_EQ(q.answerBits, row.number == 5 ? 16 : 8);
        std::vector<std::uint16_t> points;
        for (const MenuOption& option : q.options) {
            points.push_back(option.points);
        }
        EXPECT_EQ(points, row.points);
        const std::size_t hints = row.number == 21 || row.number == 24 ? 1 : 0;
        EXPECT_EQ(q.hintLines.size(), hints);
    }
    EXPECT_EQ(full.menu(21).hintLines[0], "Pokud je vas pocitac pomalejsi, nez okolni zadejte rychlost sveho!");
    EXPECT_EQ(full.menu(24).hintLines[0], "V pripade, ze mate vice disku, sectete jejich kapacity.");
}

TEST(Catalogue, OtherQuestionsHaveTheirKindsPromptsAndCondition) {
    FullRun full;
    const auto& catalogue = full.run.catalogue();
    ASSERT_EQ(catalogue.size(), 25U);
    for (std::size_t number = 1; number <= 25; ++number) {
        EXPECT_EQ(static_cast<bool>(catalogue[number - 1].askIf), number == 6) << number;
    }
    struct EntryRow {
        std::size_t number;
        NumberKind kind;
        std::string_view prompt;
        std::size_t hints;
    };
    const EntryRow entries[] = {
        {2, NumberKind::wholeNumber, "Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecnou): ", 1},
        {4, NumberKind::wholeNumber, "Zadej velikost pameti RAM v MB: ", 0},
        {6, NumberKind::wholeNumber, "Zadej kolika rychlostni CD-ROM mas: ", 0},
        {10, NumberKind::realNumber, "Zadej velikost pameti graficke karty v MB (pro 512 KB - 0.5...): ", 0},
    };
    for (const EntryRow& row : entries) {
        const auto& q = std::get<EntryQuestion>(catalogue[row.number - 1].question);
        EXPECT_EQ(q.numberKind, row.kind) << row.number;
        EXPECT_EQ(q.prompt, row.prompt) << row.number;
        EXPECT_EQ(q.hintLines.size(), row.hints) << row.number;
    }
    EXPECT_EQ(std::get<EntryQuestion>(catalogue[1].question).hintLines[0],
              "Pokud mate vice procesoru, sectete jejich frekvence.");
    const auto& microphone = std::get<YesNoQuestion>(catalogue[7].question);
    EXPECT_EQ(microphone.prompt, "Mas mikrofon (A/N): ");
    EXPECT_EQ(microphone.pointsForYes, 20);
    const auto& scanner = std::get<YesNoQuestion>(catalogue[12].question);
    EXPECT_EQ(scanner.prompt, "Mas scaner (A/N): ");
    EXPECT_EQ(scanner.pointsForYes, 40);
}

bool printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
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
                longest = std::max(longest, std::to_string(k).size() + 3 + text.size());
                EXPECT_TRUE(printable(text)) << text;
                best = std::max<unsigned>(best, q->options[k - 1].points);
            }
            mostPoints += best;
            EXPECT_GE(q->innerWidth, longest + 2);
            EXPECT_TRUE(printable(q->title));
            for (std::string_view hint : q->hintLines) {
                EXPECT_TRUE(printable(hint)) << hint;
            }
            EXPECT_TRUE(q->accept);
        } else if (const auto* q = std::get_if<YesNoQuestion>(&question)) {
            prompt = q->prompt;
            mostPoints += q->pointsForYes;
            EXPECT_TRUE(q->accept);
        } else {
            const auto& e = std::get<EntryQuestion>(question);
            prompt = e.prompt;
            for (std::string_view hint : e.hintLines) {
                EXPECT_TRUE(printable(hint)) << hint;
            }
            EXPECT_TRUE(e.accept);
        }
        EXPECT_TRUE(printable(prompt)) << prompt;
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
    for (const auto& [number, text] : answers) {
        if (!text.empty()) {
            keys += text + "\r";
        }
    }
    return keys;
}

struct RunCase {
    const char* name;
    std::map<int, std::string> answers;
    std::int16_t total;
    std::size_t invalidBlocks;
};

TEST(Catalogue, WholeRunsScoreTheirAnswers) {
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
        EXPECT_EQ(full.terminal.keysLeft(), 0U);
        std::size_t blocks = 0;
        for (const std::string& line : testing::readTranscript(full.terminal.output()).texts()) {
            blocks += line == "Neznama hodnota!" ? 1U : 0U;
        }
        EXPECT_EQ(blocks, c.invalidBlocks);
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
    EXPECT_EQ(cdAnswer[2], "╔" + repeat("═", 29) + "╗");
    EXPECT_EQ(cdAnswer[3], "║ TYP ZVUKOVE KARTY" + repeat(" ", 11) + "║");
    EXPECT_EQ(full.run.scoreSheet().cdSpeed(), 0);
}

TEST(Catalogue, HintLinesStandBeforeThePromptAtEveryAsking) {
    FullRun full;
    full.terminal.type(typedAnswers({{2, "x\r100"}, {24, "0\r1"}}));
    full.run.run();
    const Lines lines = testing::readTranscript(full.terminal.output()).texts(introLines);
    const std::string clockHint = "Pokud mate vice procesoru, sectete jejich frekvence.";
    const std::string diskHint = "V pripade, ze mate vice disku, sectete jejich kapacity.";
    std::vector<std::string> around;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        if (lines[i] == clockHint || lines[i] == diskHint) {
            around.push_back(lines[i - 1] + "|" + lines[i + 1]);
        }
    }
    const std::string diskBottom = "╚" + repeat("═", 16) + "╝";
    EXPECT_EQ(around, (std::vector<std::string>{
                          "|Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecnou): x",
                          "|Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecnou): 100",
                          diskBottom + "|Zadej velikost HDD: 0",
                          diskBottom + "|Zadej velikost HDD: 1",
                      }));
}

}  // namespace
}  // namespace kadlemor
