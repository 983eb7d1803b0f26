#include "console/Colours.h"

#include <gtest/gtest.h>

namespace kadlemor {
namespace {

ColourChannel channel(std::uint16_t value, std::uint8_t digits) { return {value, digits}; }

// Light from a relative luminance 0.2126 R + 0.7152 G + 0.0722 B of 0.5 or
// more, each channel a fraction of its own full scale (f, ff, fff, ffff).
TEST(BackgroundColour, LightFromHalfTheLuminanceUp) {
    struct Case {
        const char* name;
        ReportedColour colour;
        bool light;
    };
    const Case cases[] = {
        {"white", {channel(0xFFFF, 4), channel(0xFFFF, 4), channel(0xFFFF, 4)}, true},
        {"black", {channel(0, 4), channel(0, 4), channel(0, 4)}, false},
        // Grey just above and below the middle, in every digit count
        {"8/8/8", {channel(0x8, 1), channel(0x8, 1), channel(0x8, 1)}, true},
        {"7/7/7", {channel(0x7, 1), channel(0x7, 1), channel(0x7, 1)}, false},
        {"80/80/80", {channel(0x80, 2), channel(0x80, 2), channel(0x80, 2)}, true},
        {"7f/7f/7f", {channel(0x7F, 2), channel(0x7F, 2), channel(0x7F, 2)}, false},
        {"800/800/800", {channel(0x800, 3), channel(0x800, 3), channel(0x800, 3)}, true},
        {"7ff/7ff/7ff", {channel(0x7FF, 3), channel(0x7FF, 3), channel(0x7FF, 3)}, false},
        {"8000/8000/8000", {channel(0x8000, 4), channel(0x8000, 4), channel(0x8000, 4)}, true},
        {"7fff/7fff/7fff", {channel(0x7FFF, 4), channel(0x7FFF, 4), channel(0x7FFF, 4)}, false},
        // Exactly one half is light; the least step below is not
        {"0d/a3/71 is exactly 0.5", {channel(0x0D, 2), channel(0xA3, 2), channel(0x71, 2)}, true},
        {"0d/a2/71", {channel(0x0D, 2), channel(0xA2, 2), channel(0x71, 2)}, false},
        {"1e/9/a2 is exactly 0.5", {channel(0x1E, 2), channel(0x9, 1), channel(0xA2, 2)}, true},
        {"1e/8/a2", {channel(0x1E, 2), channel(0x8, 1), channel(0xA2, 2)}, false},
        // The weights: green counts most, red and blue together not enough
        {"0000/b2f8/0000", {channel(0, 4), channel(0xB2F8, 4), channel(0, 4)}, true},
        {"0000/b2f7/0000", {channel(0, 4), channel(0xB2F7, 4), channel(0, 4)}, false},
        {"ffff/0000/ffff", {channel(0xFFFF, 4), channel(0, 4), channel(0xFFFF, 4)}, false},
        {"ffff/5000/ffff", {channel(0xFFFF, 4), channel(0x5000, 4), channel(0xFFFF, 4)}, true},
        // Each channel by its own digit count: b of f is far more than b of ffff
        {"0/b/0", {channel(0, 1), channel(0xB, 1), channel(0, 1)}, true},
        {"0/000b/0", {channel(0, 1), channel(0xB, 4), channel(0, 1)}, false},
        {"f/c0/fff", {channel(0xF, 1), channel(0xC0, 2), channel(0xFFF, 3)}, true},
        // Backgrounds of common light and dark themes
        {"light grey d6d6", {channel(0xD6D6, 4), channel(0xD6D6, 4), channel(0xD6D6, 4)}, true},
        {"solarized light", {channel(0xFDFD, 4), channel(0xF6F6, 4), channel(0xE3E3, 4)}, true},
        {"solarized dark", {channel(0x0000, 4), channel(0x2B2B, 4), channel(0x3636, 4)}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLight(c.colour), c.light) << c.name;
    }
}

}  // namespace
}  // namespace kadlemor
