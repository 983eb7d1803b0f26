#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "console/ExtendedReal.h"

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

// A valid answer, in the fields of its question's kind.
struct Answer {
    std::uint16_t option = 0;  // a menu's option number
    char letter = 0;           // 'A' or 'N'
    // What the chosen option, or an A, is worth.
    std::uint16_t points = 0;
    std::int32_t whole = 0;
    ExtendedReal real;
};

}  // namespace kadlemor
