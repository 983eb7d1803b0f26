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

Lines join(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

std::string repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

class TestRunTest : public ::testing::Test {
protected:
    testing::MemoryTerminal terminal;
    TestRun run{terminal};
    std::vector<std::string> asked;

    static constexpr MenuQuestion menu{"VOLBA", threeOptions, 12, {}, "Vyber: "};

    Accept record(std::string name) {
        return [this, name](const Answer&) {
            asked.push_back(name);
            return true;
        };
    }
    testing::Transcript transcript() const { return testing::readTranscript(terminal.output()); }
};

TEST_F(TestRunTest, IntroInItsColoursThenOneClearAndOneEmptyLine) {
    terminal.type("x");
    EXPECT_EQ(run.run(), 0);
    const testing::Transcript t = transcript();

    // The intro starts where the cursor stood; the only clear follows its key.
    ASSERT_EQ(t.clears, std::vector<std::size_t>{introLines});
    EXPECT_EQ(t.texts(introLines), (Lines{"", ""}));

    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(t.lines[i].colour(), 9) << i;
        EXPECT_EQ(testing::columns(t.lines[i].text), 79U) << i;
    }
    EXPECT_EQ(t.lines[0].text, "╔" + repeat("═", 77) + "╗");
    EXPECT_EQ(t.lines[2].text, "╚" + repeat("═", 77) + "╝");
    EXPECT_EQ(t.lines[1].text, "╠" + repeat("═", 27) + " KADLEMOR. Verze 0,27. " + repeat("═", 27) + "╣");
    EXPECT_EQ(t.lines[3].text, "");
    EXPECT_EQ(t.lines[4].colour(), 10);
    EXPECT_FALSE(t.lines[4].text.empty());
    for (std::size_t i = 5; i < 24; ++i) {
        if (!t.lines[i].text.empty()) {
            EXPECT_EQ(t.lines[i].colour(), 15) << i;
        }
    }
    for (std::size_t i = 0; i < introLines; ++i) {
        EXPECT_LT(testing::columns(t.lines[i].text), 80U) << i;
    }
    for (std::size_t i : {5U, 9U, 13U, 16U, 19U, 23U}) {
        EXPECT_EQ(t.lines[i].text, "") << i;
    }
    for (std::size_t i : {6U, 7U, 8U, 12U, 15U, 21U, 22U}) {
        EXPECT_FALSE(t.lines[i].text.empty()) << i;
    }
    EXPECT_EQ(t.lines[10].text, "Upozorneni:");
    EXPECT_EQ(t.lines[11].text, "Pokud najdete v programu nejakou chybu, nebo zjistite, ze tu neco chybi, ");
    EXPECT_EQ(t.lines[14].text, "Podekovani:");
    EXPECT_EQ(t.lines[17].text, "Novinky teto verze:");
    EXPECT_EQ(t.lines[18].text, "Pridany nove moznosti rozliseni monitoru.");
    EXPECT_EQ(t.lines[20].text, "(ne)Aktualni verzi programu mozno stahnout z:");
    EXPECT_EQ(t.lines[24].text, "Stisknete libovolnou klavesu pro zacatek testu...");
    EXPECT_EQ(t.lines[24].colour(), 28);
    EXPECT_EQ(run.console().attribute() & 0x8F, 15);
}

TEST_F(TestRunTest, OneEmptyLineBetweenQuestionsWhateverTheirKind) {
    bool skippedAsked = false;
    run.addQuestion(menu, record("first"));
    run.addQuestion(YesNoQuestion{"Mas? ", 0}, record("yes/no"));
    run.addQuestion(EntryQuestion{{}, "Zadej: ", NumberKind::wholeNumber}, record("entry"));
    run.addQuestion(menu, record("skipped"), [&skippedAsked] {
        skippedAsked = true;
        return false;
    });
    run.addQuestion(menu, record("last"));
    run.addQuestion(YesNoQuestion{"Jeste? ", 0}, record("again"));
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
    for (std::size_t i = introLines; i < t.lines.size(); ++i) {
        const int colour = t.lines[i].colour();
        EXPECT_TRUE(colour == -1 || colour == 15 || t.lines[i].text == "Neznama hodnota!") << i;
    }
    EXPECT_TRUE(skippedAsked);
    EXPECT_EQ(asked, (std::vector<std::string>{"first", "yes/no", "entry", "last", "again"}));
    EXPECT_EQ(terminal.keysLeft(), 0U);
}

TEST_F(TestRunTest, FirstQuestionFollowsTheClearedScreenDirectly) {
    run.addQuestion(menu, record("first"), [] { return false; });
    run.addQuestion(menu, record("second"));
    terminal.type("x3\r");
    run.run();
    EXPECT_EQ(transcript().texts(introLines), join({smallBox, {"Vyber: 3", "", ""}}));
}

TEST_F(TestRunTest, ClosingStepsRunInPlaceOrderAfterTheEmptyLine) {
    std::vector<std::string> order;
    const std::pair<ClosingPlace, std::string> steps[] = {
        {ClosingPlace::finalScreen, "final"},
        {ClosingPlace::fileOffer, "file"},
        {ClosingPlace::formula, "formula"},
    };
    for (const auto& [place, name] : steps) {
        run.setClosingStep(place, [this, name, &order] {
            order.push_back(name);
            run.console().writeText(name + ";");
        });
    }
    run.addQuestion(menu, record("only"));
    terminal.type("x1\r");
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"formula", "file", "final"}));
    EXPECT_EQ(transcript().texts(introLines), join({smallBox, {"Vyber: 1", "", "formula;file;final;"}}));
}

}  // namespace
}  // namespace kadlemor
