#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "console/Cp437.h"

namespace kadlemor {

namespace bannerDetail {

inline constexpr std::size_t width = 79;
using Line = std::array<char, width>;

// Builds a double frame line: the two corner or junction bytes, and between
// them the title centred in horizontal lines (only lines for an empty title).
constexpr Line frameLine(char left, std::string_view title, char right) {
    Line line{};
    line.fill(box::horizontal);
    line.front() = left;
    line.back() = right;
    const std::size_t start = (width - title.size()) / 2;
    for (std::size_t i = 0; i < title.size(); ++i) {
        line[start + i] = title[i];
    }
    return line;
}

inline constexpr std::array<Line, 3> lines = {
    frameLine(box::topLeft, "", box::topRight),
    frameLine(box::leftTee, " KADLEMOR. Verze 0,27. ", box::rightTee),
    frameLine(box::bottomLeft, "", box::bottomRight),
};

}  // namespace bannerDetail

// The three 79-column lines that open the intro, the result file and the printout.
inline constexpr std::array<std::string_view, 3> banner = {
    std::string_view(bannerDetail::lines[0].data(), bannerDetail::width),
    std::string_view(bannerDetail::lines[1].data(), bannerDetail::width),
    std::string_view(bannerDetail::lines[2].data(), bannerDetail::width),
};

}  // namespace kadlemor
