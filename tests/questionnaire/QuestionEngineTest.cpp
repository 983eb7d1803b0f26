/*
 * Drives the question engine with keys queued in a MemoryTerminal, then compares the screen read
 * back as lines and the answers handed to the action. The keys must be typed before a question is
 * asked, because running out of them throws instead of waiting. An action that returns true ends
 * the question, while false brings the invalid-value block and a new asking. Tables of cases build
 * a terminal, console and engine of their own per case, so that no rest of a typed line or screen
 * text carries over; the other tests share the fixture's set.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/Console.h"
#include "questionnaire/QuestionEngine.h"
#include "questionnaire/Transcript.h"
#include "support/MemoryTerminal.h"

namespace kadlemor {
namespace {

using Lines = std::vector<std::string>;
using testing::join;

// The number before a label in the box is its position counted from 1, not the second member: the
// box test below leaves that member out and still expects 9 and 10.
constexpr std::array<MenuOption, 5> colourOptions = {{
    {"Jedna", 1},
    {"Dve", 2},
    {"Tri", 3},
    {"Ctyri", 4},
    {"Pet", 5},
}};
constexpr std::array<std::string_view, 1> oneHint = {"Napoveda."};

const Lines colourBox = {
    "╔══════════════╗",
    "║ BARVA        ║",
    "╠══════════════╣",
    "║ 1 - Jedna    ║",
    "║ 2 - Dve      ║",
    "║ 3 - Tri      ║",
    "║ 4 - Ctyri    ║",
    "║ 5 - Pet      ║",
    "╚══════════════╝",
};

// The empty first line appears only when the typed Enter has already moved the cursor down. For an
// answer taken without an echo the same line end merely finishes the bare prompt line, so those
// tests expect the message directly under it.
const Lines invalidBlock = {"", "Neznama hodnota!", ""};

// Declaration order matters here: the console is built from the terminal's session and the engine
// from the console, so the members must stay in this sequence. The actions capture this and write
// into the vectors.
class QuestionEngineTest : public ::testing::Test {
protected:
    testing::MemoryTerminal terminal;
    Console console{terminal.session()};
    QuestionEngine engine{console};
    std::vector<std::uint16_t> menuAnswers;
    std::vector<char> letters;
    std::vector<Answer> entries;
    const Accept takeOption = [this](const Answer& answer) {
        menuAnswers.push_back(answer.option);
        return true;
    };
    const Accept takeLetter = [this](const Answer& answer) {
        letters.push_back(answer.letter);
        return true;
    };
    // Keeps the whole Answer, since whole-number tests read its whole member and real-number tests
    // its real member.
    const Accept takeNumber = [this](const Answer& answer) {
        entries.push_back(answer);
        return true;
    };

    // The hints are a span and own nothing, so a caller must pass an array that outlives the
    // asking, as the namespace-level oneHint does. The width 14 matches colourBox, whose frame has
    // 14 columns between its corners.
    MenuQuestion menu(std::uint8_t answerBits = 8, std::span<const std::string_view> hints = {}) {
        return MenuQuestion{"BARVA", colourOptions, 14, hints, "Vyber: ", answerBits};
    }
    YesNoQuestion yesNo() { return YesNoQuestion{"Mas? ", 20}; }
    EntryQuestion entry(NumberKind kind, std::span<const std::string_view> hints = {}) {
        return EntryQuestion{hints, "Zadej: ", kind};
    }
    // Flushes first, so that text the console still holds is part of what is read back.
    testing::Transcript transcript() {
        console.flush();
        return testing::readTranscript(terminal.output());
    }
    Lines shown() { return transcript().texts(); }
};

// The empty string that ends the expected lines is the line opened by the echoed Enter, which the
// transcript keeps as its unfinished last line.
TEST_F(QuestionEngineTest, MenuDrawsBoxHintAndPromptThenTakesTheOption) {
    terminal.type("2\r");
    engine.ask(menu(8, oneHint), takeOption);
    EXPECT_EQ(shown(), join({colourBox, {"Napoveda.", "Vyber: 2", ""}}));
    EXPECT_EQ(menuAnswers, std::vector<std::uint16_t>{2});
}

TEST_F(QuestionEngineTest, InvalidMenuAnswerGetsTheRedBlockAndTheWholeBoxDirectlyBelow) {
    // White is set beforehand so that the test can tell a restored colour from a default one after
    // the red message.
    console.setColour(15);
    terminal.type("0\r2\r");
    engine.ask(menu(8, oneHint), takeOption);
    const testing::Transcript t = transcript();
    EXPECT_EQ(t.texts(), join({colourBox, {"Napoveda.", "Vyber: 0"}, invalidBlock, colourBox,
                               {"Napoveda.", "Vyber: 2", ""}}));
    const std::size_t message = colourBox.size() + 3;
    EXPECT_EQ(t.lines[message].colour(), 12);
    EXPECT_EQ(t.lines[message + 2].colour(), 15);  // the box again, in white
    EXPECT_EQ(console.attribute().withoutBackground(), 15);
    EXPECT_EQ(menuAnswers, std::vector<std::uint16_t>{2});
}

// Tokens are separated by spaces and judged one at a time. Here a, b and c are refused in turn,
// each followed by a fresh box, and only then is the second line read for the 2.
TEST_F(QuestionEngineTest, EachBadTokenOfALineGetsItsOwnBlockBeforeTheNextLineIsTaken) {
    terminal.type("a b c\r2\r");
    engine.ask(menu(), takeOption);
    // The later tokens are taken without an echo: the prompt stays bare.
    EXPECT_EQ(shown(), join({colourBox, {"Vyber: a b c"}, invalidBlock,
                             colourBox, {"Vyber: ", "Neznama hodnota!", ""},
                             colourBox, {"Vyber: ", "Neznama hodnota!", ""},
                             colourBox, {"Vyber: 2", ""}}));
    EXPECT_EQ(menuAnswers, std::vector<std::uint16_t>{2});
}

TEST_F(QuestionEngineTest, AGoodTokenBehindABadOneAnswersAtOnce) {
    terminal.type("x 5\r");
    engine.ask(menu(), takeOption);  // would throw if it waited for another line
    // No empty line follows the last prompt, because the 5 came from the line already typed and no
    // further Enter was echoed.
    EXPECT_EQ(shown(), join({colourBox, {"Vyber: x 5"}, invalidBlock, colourBox, {"Vyber: "}}));
    EXPECT_EQ(menuAnswers, std::vector<std::uint16_t>{5});
}

// If the 4 stayed behind, the second menu would take it at once and never reach the 1.
TEST_F(QuestionEngineTest, AcceptedMenuAnswerDropsTheRestOfItsLine) {
    terminal.type("3 4\r1\r");
    engine.ask(menu(), takeOption);
    engine.ask(menu(), takeOption);
    EXPECT_EQ(menuAnswers, (std::vector<std::uint16_t>{3, 1}));
}

// The bare Enter moves the cursor down but brings neither a message nor a new box, so the 4 is
// echoed alone at the start of the next line.
TEST_F(QuestionEngineTest, EnterAloneAtAMenuIsNoAnswerAndThePromptIsNotRepeated) {
    terminal.type("\r4\r");
    engine.ask(menu(), takeOption);
    EXPECT_EQ(shown(), join({colourBox, {"Vyber: ", "4", ""}}));
    EXPECT_EQ(menuAnswers, std::vector<std::uint16_t>{4});
}

// The field blocks is the number of invalid-value messages expected before the accepted answer.
struct MenuCase {
    const char* typed;
    std::uint8_t answerBits;
    std::uint16_t accepted;
    std::size_t blocks;
};

// The number is first cut to its low answerBits bits and then compared with the options 1 to 5.
// With 8 bits 258 becomes 2 and is taken; with 16 it stays 258 and is refused. The hexadecimal
// $104 is 260, so its low byte is 4. For -65535 the low 16 bits are 0001, which is option 1.
TEST_F(QuestionEngineTest, MenuAnswerIsTheLowBitsOfTheNumber) {
    const MenuCase cases[] = {
        {"257\r", 8, 1, 0},           // low 8 bits 1
        {"-255\r", 8, 1, 0},          // 0xFF01
        {"258\r", 8, 2, 0},
        {"256\r3\r", 8, 3, 1},        // low 8 bits 0
        {"0\r3\r", 8, 3, 1},
        {"6\r3\r", 8, 3, 1},          // above the last option
        {"$104\r", 8, 4, 0},
        {"258\r3\r", 16, 3, 1},       // 16 bits keep the 1 above bit 7
        {"65537\r", 16, 1, 0},
        {"-65535\r", 16, 1, 0},
        {"7x\r3\r", 8, 3, 1},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.typed);
        testing::MemoryTerminal term;
        Console con(term.session());
        QuestionEngine eng(con);
        std::vector<std::uint16_t> answers;
        term.type(c.typed);
        eng.ask(menu(c.answerBits), [&answers](const Answer& answer) {
            answers.push_back(answer.option);
            return true;
        });
        EXPECT_EQ(answers, std::vector<std::uint16_t>{c.accepted});
        con.flush();
        EXPECT_EQ(testing::invalidBlocks(term.output()), c.blocks);
        // No keys may remain, which proves that a case with a second line really needed it.
        EXPECT_EQ(term.keysLeft(), 0U);
    }
}

TEST_F(QuestionEngineTest, YesNoTakesTheFirstCharacterUpperCased) {
    const std::pair<std::string, char> cases[] = {
        {"a", 'A'}, {"A", 'A'}, {"ano", 'A'}, {"n", 'N'}, {"ne", 'N'}, {"Nikdy", 'N'},
    };
    for (const auto& [typed, letter] : cases) {
        SCOPED_TRACE(typed);
        testing::MemoryTerminal term;
        Console con(term.session());
        QuestionEngine eng(con);
        term.type(typed + "\r");
        EXPECT_EQ(eng.askYesNo("Mas? "), letter);
        con.flush();
        // The echo keeps the case as typed; upper-casing affects just the returned letter.
        EXPECT_EQ(testing::readTranscript(term.output()).texts(), (Lines{"Mas? " + typed, ""}));
        EXPECT_EQ(term.keysLeft(), 0U);
    }
}

// A leading space counts as the first character, so " a" is refused although an a follows. The
// menu differs: there spaces separate tokens.
TEST_F(QuestionEngineTest, YesNoRefusesOtherCharactersAndAsksDirectlyBelowTheBlock) {
    terminal.type(" a\rx\rn\r");
    engine.ask(yesNo(), takeLetter);
    EXPECT_EQ(shown(), join({{"Mas?  a"}, invalidBlock, {"Mas? x"}, invalidBlock, {"Mas? n", ""}}));
    EXPECT_EQ(letters, std::vector<char>{'N'});
}

// Unlike at a menu, a bare Enter is not passed over here: it costs the following line and then
// counts as a wrong answer.
TEST_F(QuestionEngineTest, EnterAloneAtYesNoDropsOneMoreLineAndIsThenInvalid) {
    terminal.type("\rano\ra\r");
    engine.ask(yesNo(), takeLetter);
    // The line typed after the bare Enter is thrown away, "ano" included.
    EXPECT_EQ(shown(), join({{"Mas? ", "ano"}, invalidBlock, {"Mas? a", ""}}));
    EXPECT_EQ(letters, std::vector<char>{'A'});
}

// The block's closing empty line and the entry's own opening one add up to two empty lines before
// the repeated hint. The text abc never reaches the action, so a single entry is recorded.
TEST_F(QuestionEngineTest, WholeEntryOpensWithAnEmptyLineAtEveryAsking) {
    terminal.type("abc\r-5\r");
    engine.ask(entry(NumberKind::wholeNumber, oneHint), takeNumber);
    EXPECT_EQ(shown(), join({{"", "Napoveda.", "Zadej: abc"}, invalidBlock,
                             {"", "Napoveda.", "Zadej: -5", ""}}));
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].whole, -5);
}

// Zero is an ordinary value here, not refused as it is at a menu. The 9 is dropped with its line,
// so the second question gets 7.
TEST_F(QuestionEngineTest, WholeEntryTakesZeroAndDropsTheRestOfTheLine) {
    terminal.type("0 9\r7\r");
    engine.ask(entry(NumberKind::wholeNumber), takeNumber);
    engine.ask(entry(NumberKind::wholeNumber), takeNumber);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].whole, 0);
    EXPECT_EQ(entries[1].whole, 7);
}

TEST_F(QuestionEngineTest, RealEntryRefusesACommaAndTakesAPoint) {
    terminal.type("0,5\r0.5\r");
    engine.ask(entry(NumberKind::realNumber), takeNumber);
    EXPECT_EQ(shown(), join({{"", "Zadej: 0,5"}, invalidBlock, {"", "Zadej: 0.5", ""}}));
    ASSERT_EQ(entries.size(), 1U);
    // One half is 1 * 2^-1 exactly, so comparing for equality is sound.
    EXPECT_EQ(entries[0].real, ExtendedReal::fromBinary(false, 1, -1));
}

// A real entry stops behind its number, whereas whole entries and menus discard the remainder. The
// 3 therefore answers the menu, which then drops the line's end, leaving nothing for
// readCharacter.
TEST_F(QuestionEngineTest, RealEntryLeavesTheRestOfItsLineToTheNextQuestion) {
    terminal.type("0.5 3\r");
    engine.ask(entry(NumberKind::realNumber), takeNumber);
    engine.ask(menu(), takeOption);  // answered from the same line, without waiting
    EXPECT_EQ(shown(), join({{"", "Zadej: 0.5 3"}, colourBox, {"Vyber: "}}));
    EXPECT_EQ(menuAnswers, std::vector<std::uint16_t>{3});
    EXPECT_EQ(terminal.keysLeft(), 0u);
    EXPECT_THROW(console.readCharacter(), testing::KeyboardExhausted) << "the line is used up";
}

// A number that reads well but is refused by the action gets the same block and new asking as
// unreadable text. The count of 2 shows that the action saw both values.
TEST_F(QuestionEngineTest, EntryRefusedByItsActionIsAskedAgain) {
    int calls = 0;
    terminal.type("-1\r2\r");
    engine.ask(entry(NumberKind::wholeNumber), [&calls](const Answer& answer) {
        ++calls;
        return answer.whole >= 0;
    });
    EXPECT_EQ(shown(), join({{"", "Zadej: -1"}, invalidBlock, {"", "Zadej: 2", ""}}));
    EXPECT_EQ(calls, 2);
}

// Options and letters go into one list to show the order across both questions. The typed n
// arrives as N, so upper-casing happens before the action decides.
TEST_F(QuestionEngineTest, MenuAndYesNoAnswersRefusedByTheirActionAreAskedAgain) {
    std::vector<std::uint16_t> offered;
    terminal.type("1\r2\rn\ra\r");
    engine.ask(menu(), [&offered](const Answer& answer) {
        offered.push_back(answer.option);
        return answer.option != 1;
    });
    engine.ask(yesNo(), [&offered](const Answer& answer) {
        offered.push_back(static_cast<std::uint16_t>(answer.letter));
        return answer.letter == 'A';
    });
    EXPECT_EQ(shown(), join({colourBox, {"Vyber: 1"}, invalidBlock, colourBox, {"Vyber: 2", "Mas? n"},
                             invalidBlock, {"Mas? a", ""}}));
    EXPECT_EQ(offered, (std::vector<std::uint16_t>{1, 2, 'N', 'A'}));
}

// The widest frame, a two-digit option, and labels longer than their frame:
// these are written whole, also one longer than the widest frame line.
TEST(QuestionEngineBoxes, WideFramesAndLongLabelsAreWrittenWhole) {
    // Longer than 255, the largest inner width a uint8_t can give, so no frame could enclose it.
    const std::string longTitle(300, 'T');
    const std::array<MenuOption, 10> options = {{
        {"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"g"}, {"h"}, {"i"}, {"Deset voleb"},
    }};
    struct Case {
        const char* name;
        std::string_view title;
        std::uint8_t innerWidth;
        Lines expected;
    };
    // The padding is the inner width minus the columns used: " 10 - Deset voleb" takes 17, leaving
    // 255 - 17 spaces. A label that is too long gets no padding, and the right border follows it
    // directly.
    const Case cases[] = {
        {"255 columns inside", "SIROKY", 255,
         {"╔" + testing::repeated("═", 255) + "╗", "║ SIROKY" + std::string(255 - 7, ' ') + "║",
          "╠" + testing::repeated("═", 255) + "╣", "║ 9 - i" + std::string(255 - 6, ' ') + "║",
          "║ 10 - Deset voleb" + std::string(255 - 17, ' ') + "║", "╚" + testing::repeated("═", 255) + "╝"}},
        {"labels longer than the frame", longTitle, 8,
         {"╔════════╗", "║ " + longTitle + "║", "╠════════╣", "║ 9 - i  ║", "║ 10 - Deset voleb║", "╚════════╝"}},
    };
    for (const Case& c : cases) {
        testing::MemoryTerminal terminal({400, 40}, {1, 1});
        Console console(terminal.session());
        QuestionEngine engine(console);
        engine.drawBox(MenuQuestion{c.title, options, c.innerWidth, {}, "? ", 8});
        console.flush();
        const Lines shown = testing::readTranscript(terminal.output()).texts();
        // Three lines of heading, ten options, the bottom edge and the empty line make 15.
        ASSERT_EQ(shown.size(), 15u) << c.name;  // the last line end opens an empty line
        // Option n stands at index n + 2, so 11 and 12 are options 9 and 10, the single-digit and
        // the two-digit form.
        const Lines picked = {shown[0], shown[1], shown[2], shown[11], shown[12], shown[13]};
        EXPECT_EQ(picked, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace kadlemor
