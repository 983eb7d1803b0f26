#pragma once

#include <cstdint>

namespace kadlemor {

// The PC text colours the dialogue uses. A colour of 16 or more blinks.
inline constexpr std::uint8_t lightBlue = 9;
inline constexpr std::uint8_t lightGreen = 10;
inline constexpr std::uint8_t lightRed = 12;
inline constexpr std::uint8_t white = 15;
inline constexpr std::uint8_t blinkingLightRed = 28;

// The PC text attribute of a cell, in the byte's own layout: the foreground
// 0-15 in bits 0-3, the background 0-7 in bits 4-6, the blink in bit 7.
class TextAttribute {
public:
    constexpr TextAttribute() = default;
    constexpr explicit TextAttribute(std::uint8_t byte) : byte_(byte) {}

    constexpr std::uint8_t byte() const { return byte_; }
    constexpr std::uint8_t foreground() const { return static_cast<std::uint8_t>(byte_ & foregroundBits); }
    constexpr std::uint8_t background() const { return static_cast<std::uint8_t>((byte_ & backgroundBits) >> 4); }
    constexpr bool blinks() const { return (byte_ & blinkBit) != 0; }

    // The attribute after setColour: the colour number's low four bits are
    // the foreground, a number of 16 or more blinks, and the background
    // stays.
    constexpr TextAttribute withColour(std::uint8_t colour) const {
        auto byte = static_cast<std::uint8_t>((byte_ & backgroundBits) | (colour & foregroundBits));
        if (colour >= 16) {
            byte = static_cast<std::uint8_t>(byte | blinkBit);
        }
        return TextAttribute(byte);
    }
    // Drops the background: a terminal that keeps its own background is told
    // the colour alone.
    constexpr TextAttribute withoutBackground() const {
        return TextAttribute(static_cast<std::uint8_t>(byte_ & ~backgroundBits));
    }

    friend constexpr bool operator==(TextAttribute, TextAttribute) = default;
    // Compares with the raw byte, so that a test can write the PC's numbers.
    friend constexpr bool operator==(TextAttribute attribute, std::uint8_t byte) { return attribute.byte_ == byte; }

private:
    static constexpr std::uint8_t foregroundBits = 0x0F;
    static constexpr std::uint8_t backgroundBits = 0x70;
    static constexpr std::uint8_t blinkBit = 0x80;

    std::uint8_t byte_ = 0;
};

// Light grey on black: what the console starts with, since a terminal does
// not report the colours under its cursor.
inline constexpr TextAttribute startAttribute{7};

// One channel of a colour as a terminal reports it (rgb:R/G/B). A terminal
// may send 1 to 4 hex digits, so the channel's full scale is 16^digits - 1.
struct ColourChannel {
    std::uint16_t value = 0;
    std::uint8_t digits = 4;
};

struct ReportedColour {
    ColourChannel red;
    ColourChannel green;
    ColourChannel blue;
};

// Whether a background of this colour is light: a relative luminance
// 0.2126 R + 0.7152 G + 0.0722 B of 0.5 or more, each channel taken as a
// fraction of its own full scale. Exact in integers: every channel is put on
// a scale that 15, 255, 4095 and 65535 all divide.
constexpr bool isLight(const ReportedColour& colour) {
    constexpr std::uint64_t scale = 17891055;  // lcm(15, 255, 4095, 65535)
    auto scaled = [](const ColourChannel& channel) -> std::uint64_t {
        const unsigned digits = channel.digits < 1 ? 1u : channel.digits > 4 ? 4u : channel.digits;
        const std::uint64_t full = (std::uint64_t{1} << (4 * digits)) - 1;
        const std::uint64_t value = channel.value > full ? full : channel.value;
        return value * (scale / full);
    };
    const std::uint64_t weighted =
        2126 * scaled(colour.red) + 7152 * scaled(colour.green) + 722 * scaled(colour.blue);
    return 2 * weighted >= 10000 * scale;
}

}  // namespace kadlemor
