#pragma once

// The x87 extended format, taken apart and built by hand so that no maths
// library is needed: a 64-bit significand with an explicit integer bit, then
// 15 bits of exponent (bias 16383) and the sign, little-endian.

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "console/ExtendedReal.h"

namespace kadlemor {

static_assert(std::numeric_limits<ExtendedReal>::max_exponent == 16384);
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(ExtendedReal) >= 10);

struct ExtendedBits {
    static constexpr int bias = 16383;
    static constexpr std::uint16_t exponentMask = 0x7FFFU;
    static constexpr std::uint16_t signBit = 0x8000U;

    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
};

inline ExtendedBits bitsOf(ExtendedReal value) {
    unsigned char raw[sizeof(ExtendedReal)];
    std::memcpy(raw, &value, sizeof raw);
    ExtendedBits bits;
    std::memcpy(&bits.significand, raw, sizeof bits.significand);
    std::memcpy(&bits.signAndExponent, raw + sizeof bits.significand, sizeof bits.signAndExponent);
    return bits;
}

inline ExtendedReal fromBits(const ExtendedBits& bits) {
    unsigned char raw[sizeof(ExtendedReal)] = {};
    std::memcpy(raw, &bits.significand, sizeof bits.significand);
    std::memcpy(raw + sizeof bits.significand, &bits.signAndExponent, sizeof bits.signAndExponent);
    ExtendedReal value;
    std::memcpy(&value, raw, sizeof raw);
    return value;
}

}  // namespace kadlemor
