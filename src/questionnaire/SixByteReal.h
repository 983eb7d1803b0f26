#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/ExtendedReal.h"

namespace kadlemor {

// The six-byte real of the graphics fields: a sign, an 8-bit exponent e
// (0 stands for zero) and a 39-bit fraction f below an implicit one, so the
// magnitude is (1 + f / 2^39) * 2^(e - 129) and the significand has 40 bits.
class SixByteReal {
public:
    static constexpr int fractionBits = 39;
    static constexpr std::uint64_t fractionMask = (std::uint64_t{1} << fractionBits) - 1;

    constexpr SixByteReal() = default;

    // Rounds to 40 significant bits, a half away from zero. Magnitudes below
    // 2^-128 give +0; empty when the rounded magnitude is 2^127 or more (or
    // the value is infinite).
    static std::optional<SixByteReal> fromExtended(ExtendedReal value);
    // Every six-byte real has an exact extended value.
    ExtendedReal toExtended() const;

    // The exponent byte comes first, then the fraction from its lowest byte
    // up, with the sign in the top bit of the sixth byte.
    std::array<std::uint8_t, 6> bytes() const;
    static SixByteReal fromBytes(const std::array<std::uint8_t, 6>& bytes);

    bool negative() const { return negative_; }
    std::uint8_t exponent() const { return exponent_; }
    std::uint64_t fraction() const { return fraction_; }

    friend bool operator==(const SixByteReal&, const SixByteReal&) = default;

private:
    bool negative_ = false;
    std::uint8_t exponent_ = 0;
    std::uint64_t fraction_ = 0;
};

}  // namespace kadlemor
