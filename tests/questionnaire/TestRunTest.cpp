/*
 * Runs a whole TestRun from intro to closing steps and compares the screen with the expected
 * lines. Questions and steps are registered first, then keys are queued, then run() is called; the
 * first key answers the intro and needs no Enter. The intro is checked once, line by line with
 * colours, and the other tests look at what follows it. They watch the empty lines between
 * questions, the conditions that pass a question over, and the order of the closing steps.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "questionnaire/TestRun.h"
#include "questionnaire/Transcript.h"
#include "support/MemoryTerminal.h"

namespace kadlemor {
namespace {

using Lines = std::vector<std::string>;
using testing::join;

// Used as the starting index for the text after the intro, so it must equal the size of the intro
// table; the static_assert below holds the two together.
constexpr std::size_t introLines = 25;

constexpr std::array<MenuOption, 3> threeOptions = {{{"Prvni", 0}, {"Druha", 0}, {"Treti", 0}}};

const Lines smallBox = {
    "╔════════════╗",
    "║ VOLBA      ║",
    "╠════════════╣",
    "║ 1 - Prvni  ║",
    "║ 2 - Druha  ║",
    "║ 3 - Treti  ║",
    "╚════════════╝",
};

// The terminal must be declared before the run, which is built from its session. The names of
// accepted questions collect in asked, in the order they were answered.
class TestRunTest : public ::testing::Test {
protected:
    testing::MemoryTerminal terminal;
    TestRun run{terminal.session()};
    std::vector<std::string> asked;

    static constexpr MenuQuestion menu{"VOLBA", threeOptions, 12, {}, "Vyber: "};

    // The name is captured by value because the action is called later, inside run(), when the
    // parameter of record is gone.
    Accept record(std::string name) {
        return [this, name](const Answer&) {
            asked.push_back(name);
            return true;
        };
    }
    // There is no flush here, so it is meant for use after run() has returned, and the tests rely
    // on run() having sent its output by then.
    testing::Transcript transcript() const { return testing::readTranscript(terminal.output()); }
};

// Colours are numbered as in ShownLine, with 16 added for blinking: 28 in the last line is 12, the
// red of the invalid message, plus 16.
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

// No questions are added, so the one key is enough. A clear at index 25 means that the last intro
// line was ended before the screen was wiped.
TEST_F(TestRunTest, IntroInItsColoursThenOneClearAndOneEmptyLine) {
    terminal.type("x");
    EXPECT_EQ(run.run(), 0);
    const testing::Transcript t = transcript();

    // The intro starts where the cursor stood; the only clear follows its key.
    ASSERT_EQ(t.clears, std::vector<std::size_t>{introLines});
    // One written empty line, then the unfinished line that a transcript ends with.
    EXPECT_EQ(t.texts(introLines), (Lines{"", ""}));
    // Guards the indexing in the loop, which would otherwise run past a transcript that is too
    // short.
    ASSERT_GE(t.lines.size(), std::size(intro));
    for (std::size_t i = 0; i < std::size(intro); ++i) {
        EXPECT_EQ(t.lines[i].text, intro[i].text) << "line " << i + 1;
        EXPECT_EQ(t.lines[i].colour(), intro[i].colour) << "line " << i + 1;
    }
    EXPECT_EQ(run.console().attribute().withoutBackground(), 15);
}

TEST_F(TestRunTest, OneEmptyLineBetweenQuestionsWhateverTheirKind) {
    bool skippedAsked = false;
    run.addQuestion(menu, record("first"));
    run.addQuestion(YesNoQuestion{"Mas? ", 0}, record("yes/no"));
    run.addQuestion(EntryQuestion{{}, "Zadej: ", NumberKind::wholeNumber}, record("entry"));
    // The flag shows that the condition was really consulted, while the missing name in asked
    // shows that its question was not put.
    run.addQuestion(menu, record("skipped"), [&skippedAsked] {
        skippedAsked = true;
        return false;
    });
    run.addQuestion(menu, record("last"));
    run.addQuestion(YesNoQuestion{"Jeste? ", 0}, record("again"));
    // The x leaves the intro. Then 0 is refused and 1 taken by the first menu, x refused and a
    // taken by the yes/no question, 5 goes to the entry, 2 to the last menu and n to the final
    // question.
    terminal.type("x0\r1\rx\ra\r5\r2\rn\r");
    EXPECT_EQ(run.run(), 0);

    const testing::Transcript t = transcript();
    // The repeated box and the repeated yes/no prompt get no extra empty
    // line; the entry writes its own at every asking; the passed-over
    // menu leaves no trace.
    EXPECT_EQ(t.texts(introLines),
              join({smallBox, {"Vyber: 0", "", "Neznama hodnota!", ""}, smallBox,
                    {"Vyber: 1", "", "Mas? x", "", "Neznama hodnota!", "", "Mas? a", "", "Zadej: 5", ""},
                    smallBox, {"Vyber: 2", "", "Jeste? n", "", ""}}));
    // Question text must be white. The message is let through by its text, as it has a colour of
    // its own.
    for (std::size_t i = introLines; i < t.lines.size(); ++i) {
        const int colour = t.lines[i].colour();
        EXPECT_TRUE(colour == -1 || colour == 15 || t.lines[i].text == "Neznama hodnota!") << i;
    }
    EXPECT_TRUE(skippedAsked);
    EXPECT_EQ(asked, (std::vector<std::string>{"first", "yes/no", "entry", "last", "again"}));
    EXPECT_EQ(terminal.keysLeft(), 0U);
}

// The separating line depends on a question having been shown, not on its place in the list. With
// the first one passed over, the second box starts at the top without an empty line.
TEST_F(TestRunTest, FirstQuestionFollowsTheClearedScreenDirectly) {
    run.addQuestion(menu, record("first"), [] { return false; });
    run.addQuestion(menu, record("second"));
    terminal.type("x3\r");
    run.run();
    EXPECT_EQ(transcript().texts(introLines), join({smallBox, {"Vyber: 3", "", ""}}));
}

TEST_F(TestRunTest, ClosingStepsRunInPlaceOrderAfterTheEmptyLine) {
    std::vector<std::string> order;
    // Registered in the reverse of the expected order, so a run that simply followed registration
    // would fail.
    const std::pair<ClosingPlace, std::string> steps[] = {
        {ClosingPlace::finalScreen, "final"},
        {ClosingPlace::fileOffer, "file"},
        {ClosingPlace::formula, "formula"},
    };
    for (const auto& step : steps) {
        // The name is copied into the step, but order is held by reference and must still exist
        // when run() calls the steps.
        run.setClosingStep(step.first, [this, name = step.second, &order] {
            order.push_back(name);
            run.console().writeText(name + ";");
        });
    }
    run.addQuestion(menu, record("only"));
    terminal.type("x1\r");
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"formula", "file", "final"}));
    // The steps write no line ends, and their texts join on one line: nothing is inserted between
    // them, and the empty line comes once, after the last question.
    EXPECT_EQ(transcript().texts(introLines), join({smallBox, {"Vyber: 1", "", "formula;file;final;"}}));
}

}  // namespace
}  // namespace kadlemor
