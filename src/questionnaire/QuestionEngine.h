#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <variant>

#include "console/Console.h"

namespace kadlemor {

// The questions are plain constant data; what an accepted answer does is
// handed to the engine with the question.

struct MenuOption {
    std::string_view text;
    std::uint16_t points = 0;
};

struct MenuQuestion {
    std::string_view title;
    std::span<const MenuOption> options;
    std::uint8_t innerWidth = 0;
    std::span<const std::string_view> hintLines;
    std::string_view prompt;
    std::uint8_t answerBits = 8;
};

struct YesNoQuestion {
    std::string_view prompt;
    std::uint16_t pointsForYes = 0;
};

enum class NumberKind : std::uint8_t { wholeNumber, realNumber };

struct EntryQuestion {
    std::span<const std::string_view> hintLines;
    std::string_view prompt;
    NumberKind numberKind = NumberKind::wholeNumber;
};

using Question = std::variant<MenuQuestion, YesNoQuestion, EntryQuestion>;

// An answer read, in the field of its question's kind.
struct Answer {
    std::uint16_t option = 0;  // a menu's option number
    char letter = 0;           // 'A' or 'N'
    std::int32_t whole = 0;
    ExtendedReal real;
};

// Takes a valid answer; false refuses it after all, and the question is
// asked again as after an invalid one.
using Accept = std::function<bool(const Answer&)>;

// Asks one question at a time until its answer is valid and accepted.
class QuestionEngine {
public:
    explicit QuestionEngine(Console& console) : console_(console) {}

    // One question of a run. Exactly one empty line stands between it and
    // the question before (`followsAnother`).
    void ask(const Question& question, const Accept& accept, bool followsAnother);

    void ask(const MenuQuestion& question, const Accept& accept);
    void ask(const YesNoQuestion& question, const Accept& accept);
    void ask(const EntryQuestion& question, const Accept& accept);
    // Returns 'A' or 'N'.
    char askYesNo(std::string_view prompt);
    void drawBox(const MenuQuestion& question);
    void reportInvalidValue();

private:
    void writeHintsAndPrompt(std::span<const std::string_view> hintLines, std::string_view prompt);

    Console& console_;
};

}  // namespace kadlemor
