#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fixtures/ResultFileFixture.h"
#include "questionnaire/Transcript.h"
#include "questionnaire/WholeRun.h"
#include "support/Text.h"

namespace kadlemor {
namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t introLines = 25;

struct IntroLine {
    std::string_view text;
    int colour;  // -1 for an empty line
};

// The intro, line by line, in the colours it is written in.
constexpr IntroLine intro[] = {
    {"╔═════════════════════════════════════════════════════════════════════════════╗", 9},
    {"╠═══════════════════════════ KADLEMOR. Verze 0,27. ═══════════════════════════╣", 9},
    {"╚═════════════════════════════════════════════════════════════════════════════╝", 9},
    {"", -1},
    {"Program ohodnoti pouzitelnost vaseho pocitace podle odpovedi na 25 otazek.", 10},
    {"", -1},
    {"Naprogramoval: autorsky tym programu KADLEMOR", 15},
    {"Program je volne siritelny, jeho dalsi sireni je vitano.", 15},
    {"Vydani teto verze: 14. 3. 1999, 18:30", 15},
    {"", -1},
    {"Upozorneni:", 15},
    {"Pokud najdete v programu nejakou chybu, nebo zjistite, ze tu neco chybi, ", 15},
    {"napiste to prosim na kontaktni adresu uvedenou v navodu k programu.", 15},
    {"", -1},
    {"Podekovani:", 15},
    {"Dekuji svemu beta testerovi za trpelive testovani a za cenne rady.", 15},
    {"", -1},
    {"Novinky teto verze:", 15},
    {"Pridany nove moznosti rozliseni monitoru.", 15},
    {"", -1},
    {"(ne)Aktualni verzi programu mozno stahnout z:", 15},
    {"- z domovske stranky programu", 15},
    {"- z archivu volne siritelnych programu", 15},
    {"", -1},
    {"Stisknete libovolnou klavesu pro zacatek testu...", 28},
};

static_assert(std::size(intro) == introLines);

TEST(TestRun, IntroInItsColoursThenOneClearAndTheFirstQuestionDirectly) {
    testing::WholeRun whole;
    EXPECT_THROW(whole.play("x"), testing::KeyboardExhausted);
    const testing::Transcript t = whole.transcript();

    // The intro starts where the cursor stood; the only clear follows its key.
    ASSERT_EQ(t.clears, std::vector<std::size_t>{introLines});
    ASSERT_GT(t.lines.size(), std::size(intro));
    for (std::size_t i = 0; i < std::size(intro); ++i) {
        EXPECT_EQ(t.lines[i].text, intro[i].text) << "line " << i + 1;
        EXPECT_EQ(t.lines[i].colour(), intro[i].colour) << "line " << i + 1;
    }
    EXPECT_EQ(t.lines[introLines].text, "╔═════════════════════╗");
    EXPECT_EQ(t.lines[introLines].colour(), 15);
}

// The worked example: 5 * 200 + 4 * 32 + 24 + 10 * 2, and 10 for the CD-ROM.
const std::map<int, std::string> workedExample = {{1, "5"}, {2, "200"}, {4, "32"}, {5, "2"}, {6, "24"}, {10, "2"}};

struct ClosingCase {
    const char* name;
    const char* closing;
    Lines shown;  // from the answer to question 25 up to the result box
    bool fileWritten;
    bool printed;
};

TEST(TestRun, AfterTheLastQuestionTheOffersThenTheFinalScreen) {
    const std::string banner0 = "╔═════════════════════════════════════════════════════════════════════════════╗";
    const std::string totalLine =
        "║ Celkova pouzitelnost vaseho systemu je:  1182 jednotek pouzitelnosti.       ║";
    const ClosingCase cases[] = {
        {"both taken", "a\rk" "a\rk" "k",
         {"Zadej nejlepe vyhovujici kombinaci OS: 1", "",
          "Prejete si zapsat vysledek testu do souboru? (A/N): a",
          "Vysledek testu byl zapsan do souboru VYSLEDEK.TXT.", "Pokracujte libovolnou klavesou...", "",
          "Prejete si vysledek testu vytisknout? (A/N): a", "Vysledek testu se tiskne...",
          "Pokracujte libovolnou klavesou...", "", banner0, totalLine},
         true, true},
        {"both refused", "n\rn\rk",
         {"Zadej nejlepe vyhovujici kombinaci OS: 1", "",
          "Prejete si zapsat vysledek testu do souboru? (A/N): n", "",
          "Prejete si vysledek testu vytisknout? (A/N): n", "", banner0, totalLine},
         false, false},
    };
    for (const ClosingCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WholeRun whole;
        whole.play(testing::runKeys(workedExample, c.closing));
        EXPECT_EQ(whole.terminal.keysLeft(), 0U);

        const Lines lines = whole.transcript().texts();
        const auto last = std::find(lines.begin(), lines.end(), c.shown.front());
        ASSERT_GE(lines.end() - last, std::ssize(c.shown));
        EXPECT_EQ(Lines(last, last + std::ssize(c.shown)), c.shown);
        EXPECT_EQ(lines.back(), "");
        EXPECT_EQ(lines[lines.size() - 2], "Program muzete ukoncit stiskem libovolne klavesy...");

        // The file and the printout carry the total of the screen.
        const std::map<std::string, std::string> files = whole.file.files;
        if (c.fileWritten) {
            EXPECT_EQ(files, (std::map<std::string, std::string>{{"vysledek.txt", fixtures::resultFile(" 1182")}}));
        } else {
            EXPECT_TRUE(files.empty());
        }
        const Lines document = fixtures::resultFileLines(" 1182");
        const Lines printouts = whole.printer.printouts;
        if (c.printed) {
            ASSERT_EQ(printouts.size(), 1U);
            EXPECT_EQ(printouts[0], testing::joinLines(Lines(document.begin() + 3, document.end())));
        } else {
            EXPECT_TRUE(printouts.empty());
        }
    }
}

}  // namespace
}  // namespace kadlemor
