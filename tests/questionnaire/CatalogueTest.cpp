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
        run.console().flush();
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
    std::string_view prompt;
    std::vector<MenuOption> options;
};

// Every option text is pinned: a box must match its lines byte for byte.
TEST(Catalogue, MenusHaveTheirTitlesWidthsOptionsAndPrompts) {
    const MenuRow rows[] = {
        {1, "TYP CPU - MOZNOSTI", 21, "Zadej typ CPU: ",
         {{"XT", 0}, {"286", 0}, {"386", 0}, {"486", 0}, {"Pentium", 0}, {"Pentium MMX", 0}, {"Cyrix/AMD", 0},
          {"Cyrix/AMD MMX", 0}, {"Celeron", 0}, {"P II", 0}, {"Xeon", 0}}},
        {3, "VELIKOST CACHE", 16, "Zadej velikost cache: ",
         {{"0 KB", 0}, {"128 KB", 20}, {"256 KB", 40}, {"512 KB", 80}, {"1024 KB", 100}}},
        {5, "CD/DVD", 29, "Zadej typ mechaniky na CD/DVD: ",
         {{"Zadna", 0}, {"CD-ROM", 10}, {"DVD-ROM", 60}, {"Vypalovacka 1x", 50}, {"Vypalovacka 2x", 60},
          {"Vypalovacka 4x", 75}, {"Vypalovacka 6x", 90}, {"Prepisovacka 2x", 85}, {"Prepisovacka 4x", 95},
          {"Prepisovacka 6x", 110}, {"Vypal/Prepal + CD-ROM", 80}, {"Vypal/Prepal + DVD-ROM", 130}}},
        {7, "TYP ZVUKOVE KARTY", 29, "Zadej typ zvukove karty: ",
         {{"Zadna", 0}, {"Horsi nez SB 16", 30}, {"SB 16 nebo kompatibilni", 50}, {"AWE 32", 75}, {"AWE 64", 90},
          {"SB 128", 110}}},
        {9, "TYP (POZITI) POCITACE", 24, "Zadej pouziti kompu: ",
         {{"Stolni pocitac", 0}, {"Prenosny pocitac", 40}, {"Server", 80}}},
        {11, "NESTANDARTNI MECHANIKY", 25, "Zadej typ nestandartni mechaniky: ",
         {{"Zadna", 0}, {"Zip 100 MB", 50}, {"Zip 120 MB", 55}, {"Jazz 1 GB", 75}, {"Jazz 2 GB", 90},
          {"SyQuest 270 MB", 55}}},
        {12, "TYP TISKARNY", 23, "Zadej typ tiskarny: ",
         {{"Zadna", 0}, {"Jehlickova", 50}, {"Inkoustova", 75}, {"Bublinkova", 75}, {"Laserova", 90},
          {"Barevna Laserova", 120}}},
        {14, "TYP MONITORU", 20, "Zadej typ monitoru: ",
         {{"CGA", 0}, {"Herkules", 20}, {"EGA", 50}, {"VGA 640*480", 75}, {"VGA 800*600", 100},
          {"VGA 1024*768", 150}, {"VGA 1280*1024", 170}, {"VGA 1600*1200", 200}, {"VGA 1600*1280", 210},
          {"VGA 1800*1350", 230}, {"VGA 1800*1440", 240}, {"Lepsi", 260}}},
        {15, "VELIKOST MONITORU", 19, "Zadej kolik palcu ma tvuj monitor: ",
         {{"< 14\"", 0}, {"14\"", 20}, {"15\"", 40}, {"17\"", 60}, {"19\"", 80}, {"20\"", 90}, {"21\"", 100},
          {"> 21\"", 110}}},
        {16, "JOYSTICK", 14, "Zadej typ joysticku: ",
         {{"Zadny", 0}, {"Obycejny", 20}, {"Lepsi", 40}}},
        {17, "ZVUKOVY VYSTUP", 22, "Zadej typ repro: ",
         {{"Zadne", 0}, {"Sluchatka", 10}, {"Repro z walkmana", 20}, {"Repro 25 W", 30}, {"Repro 40 W", 40},
          {"Repro 80 W", 50}, {"Repro 120 W", 70}, {"Repro 240 W", 90}, {"Vice", 100}}},
        {18, "KLAVESNICE", 29, "Zadej typ klavesnice: ",
         {{"Zadna", 0}, {"S okennima tlacitkama", 30}, {"Bez okennich tlacitek", 40},
          {"Ergonomicka (zkroucena)", 50}}},
        {19, "MOUSE", 34, "Zadej typ mysi: ",
         {{"Zadna", 0}, {"Standartni 2 tlacitka", 20}, {"Standartni 3 tlacitka", 30}, {"S posuvnym tlacitkem", 40},
          {"S posuvnym koleckem", 50}, {"Se dvema posuvnyma koleckama", 60}}},
        {20, "TYP PRIPOJENI K INETU", 23, "Zadej typ pripojeni k Internetu: ",
         {{"Zadne", 0}, {"Modem 14,4 KB", 20}, {"Modem 28,8 KB", 40}, {"Modem 33,6 KB", 50}, {"Modem 56,6 KB", 70},
          {"Linka > 0,5 MB", 120}, {"Linka > 1 MB", 150}, {"Linka < 1 MB", 250}}},
        {21, "TYP PROPOJENI", 24, "Zadej typ propojeni s okolnimi pocitaci: ",
         {{"Zadne", 0}, {"Kabel s 386", 20}, {"Kabel s 486", 40}, {"Kabel s Pentiem", 50},
          {"Kabel s Pentiem II", 70}, {"IPX s 486", 70}, {"IPX s Pentii", 120}, {"IPX s Pentii II", 200}}},
        {22, "TYP 3D AKCELERATORU", 28, "Zadej typ 3d akceleratoru: ",
         {{"Zadny", 0}, {"Horsi nez Voodoo 1", 30}, {"Srovnatelny s Voodoo 1", 70}, {"Srovnatelny s Voodoo 2", 110},
          {"Lepsi nez Voodoo 2", 150}}},
        {23, "TV A GRAFICKA KARTA", 32, "Zadej vztah mezi TV a kompem: ",
         {{"Zadne propojeni/prijmani", 0}, {"Karta s TV-OUTem", 20}, {"Karta s prijmacem TV", 50}}},
        {24, "VELIKOST DISKU", 16, "Zadej velikost HDD: ",
         {{"< 500 MB", 0}, {"cca 800 MB", 20}, {"cca 1,2 GB", 50}, {"cca 2,1 GB", 75}, {"cca 2,5 GB", 80},
          {"cca 3,3 GB", 100}, {"cca 4 GB", 120}, {"cca 5,1 GB", 140}, {"cca 6,4 GB", 160}, {"cca 8 GB", 180},
          {"cca 10 GB", 200}, {"cca 12 GB", 220}, {"> 12 GB", 240}}},
        {25, "OPERACNI SYSTEMY", 34, "Zadej nejlepe vyhovujici kombinaci OS: ",
         {{"Windows 95/98/CE", 0}, {"Windows NT", 40}, {"Linux/Unix", 70}, {"Dos", 10}, {"Dos + Win 3.x", 20},
          {"W 95/98/CE + NT", 50}, {"W 95/98/CE + NT + Linux/Unix", 120}, {"W 95/98/CE + Linux/Unix", 90},
          {"W NT + Linux/Unix", 100}}},
    };
    FullRun full;
    for (const MenuRow& row : rows) {
        SCOPED_TRACE("question " + std::to_string(row.number));
        const MenuQuestion& q = full.menu(row.number);
        EXPECT_EQ(q.title, row.title);
        EXPECT_EQ(q.innerWidth, row.innerWidth);
        EXPECT_EQ(q.prompt, row.prompt);
        EXPECT_EQ(q.answerBits, row.number == 5 ? 16 : 8);
        ASSERT_EQ(q.options.size(), row.options.size());
        for (std::size_t k = 0; k < row.options.size(); ++k) {
            EXPECT_EQ(q.options[k].text, row.options[k].text) << "option " << k + 1;
            EXPECT_EQ(q.options[k].points, row.options[k].points) << "option " << k + 1;
        }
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
