#pragma once

// How a terminal takes the SGR sequences (ESC [ ... m) that the console
// sends: the colour and blink they leave, the colour in the PC's numbering.
// The unit tests' terminals, the end-to-end harness and the benchmark's byte
// count all read the codes through this one table.

#include <cstddef>
#include <string_view>
#include <vector>

namespace kadlemor::testing {

// The terminal's palette orders the colours red, green, blue from bit 0; the
// PC's orders them blue, green, red. Indexes 0-15 have bits 0 and 2
// swapped; the others stay as they are.
constexpr int pcColour(int ansi) {
    if (ansi < 0 || ansi > 15) {
        return ansi;
    }
    return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi & 4) >> 2);
}

struct SgrAttributes {
    int foreground = -1;  // 0-15 in the PC's numbering; -1 the terminal's own
    bool blink = false;
    bool operator==(const SgrAttributes&) const = default;
};

// What one parameter did.
enum class SgrEffect { reset, foreground, defaultForeground, blink, steady, unknown };

constexpr SgrEffect applySgr(int parameter, SgrAttributes& attributes) {
    if (parameter == 0) {
        attributes = SgrAttributes{};
        return SgrEffect::reset;
    }
    if (parameter >= 30 && parameter <= 37) {
        attributes.foreground = pcColour(parameter - 30);
        return SgrEffect::foreground;
    }
    if (parameter >= 90 && parameter <= 97) {
        attributes.foreground = pcColour(parameter - 90 + 8);
        return SgrEffect::foreground;
    }
    if (parameter == 39) {
        attributes.foreground = -1;
        return SgrEffect::defaultForeground;
    }
    if (parameter == 5) {
        attributes.blink = true;
        return SgrEffect::blink;
    }
    if (parameter == 25) {
        attributes.blink = false;
        return SgrEffect::steady;
    }
    return SgrEffect::unknown;
}

// The parameters between "ESC [" and "m", split at ';': each its leading
// digits as a number, an empty one 0 (so "ESC [ m" resets).
inline std::vector<int> sgrParameters(std::string_view params) {
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start <= params.size()) {
        std::size_t end = params.find(';', start);
        if (end == std::string_view::npos) {
            end = params.size();
        }
        int n = 0;
        for (std::size_t i = start; i < end && params[i] >= '0' && params[i] <= '9' && n < 100000; ++i) {
            n = n * 10 + (params[i] - '0');
        }
        numbers.push_back(n);
        start = end + 1;
    }
    return numbers;
}

}  // namespace kadlemor::testing
