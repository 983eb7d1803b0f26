#pragma once

#include <cstdint>

namespace kadlemor {

// The PC text colours the dialogue uses; 16 and above blink.
inline constexpr std::uint8_t lightBlue = 9;
inline constexpr std::uint8_t lightGreen = 10;
inline constexpr std::uint8_t lightRed = 12;
inline constexpr std::uint8_t white = 15;
inline constexpr std::uint8_t blinkingLightRed = 28;

}  // namespace kadlemor
