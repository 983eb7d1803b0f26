#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "console/Console.h"

namespace kadlemor {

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
    // Receives the accepted option number.
    std::function<void(std::uint16_t)> accept;
};

struct YesNoQuestion {
    std::string_view prompt;
    std::uint16_t pointsForYes = 0;
    // Receives 'A' or 'N'.
    std::function<void(char)> accept;
};

enum class NumberKind : std::uint8_t { wholeNumber, realNumber };

// The number as read, in the field that matches the question's kind.
struct EntryAnswer {
    std::int32_t whole = 0;
    ExtendedReal real = 0.0L;
};

struct EntryQuestion {
    std::span<const std::string_view> hintLines;
    std::string_view prompt;
    NumberKind numberKind = NumberKind::wholeNumber;
    // Receives the number read; returns false when the answer cannot be
    // taken after all (it is then refused like an unreadable one).
    std::function<bool(const EntryAnswer&)> accept;
};

// Asks one question at a time until its answer is valid.
class QuestionEngine {
public:
    explicit QuestionEngine(Console& console) : console_(console) {}

    void ask(const MenuQuestion& question);
    void ask(const YesNoQuestion& question);
    void ask(const EntryQuestion& question);
    // 'A' or 'N'.
    char askYesNo(std::string_view prompt);
    void drawBox(const MenuQuestion& question);
    void reportInvalidValue();

private:
    Console& console_;
};

}  // namespace kadlemor
