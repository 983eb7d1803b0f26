/*
 * Converts extended values to a real with a 40-bit significand and back, and packs that real into
 * six bytes. Only fromExtended rounds or refuses a value. It strips the leading one from the
 * fraction, and toExtended puts it back.
 */
#include "questionnaire/SixByteReal.h"

#include <bit>

namespace kadlemor {

namespace {
constexpr int exponentBias = 129;
constexpr std::uint64_t implicitOne = std::uint64_t{1} << SixByteReal::fractionBits;
}  // namespace

std::optional<SixByteReal> SixByteReal::fromExtended(ExtendedReal value) {
    if (value.isInfinite()) {
        return std::nullopt;
    }
    SixByteReal result;
    std::uint64_t significand = value.significand();
    const int biased = value.biasedExponent();
    if (biased == 0 || significand == 0) {
        return result;  // zero or far below 2^-128
    }
    // magnitude = significand / 2^63 * 2^(biased - bias).
    int binaryExponent = biased - ExtendedReal::bias + 1;
    // Moves the top set bit to bit 63, so that the shift by 24 below keeps exactly 40 significant
    // bits.
    const int leading = std::countl_zero(significand);
    significand <<= leading;
    binaryExponent -= leading;
    // magnitude = significand / 2^64 * 2^binaryExponent from here on.
    if (binaryExponent - 1 < -128) {
        return result;
    }
    std::uint64_t kept = significand >> 24;
    if (((significand >> 23) & 1U) != 0) {
        ++kept;
    }
    // Rounding up forty ones carries into bit 40; halving restores the leading one at bit 39 and
    // the exponent makes up for it.
    if (kept == (implicitOne << 1)) {
        kept = implicitOne;
        ++binaryExponent;
    }
    // kept / 2^39 * 2^(binaryExponent - 1) = (1 + f / 2^39) * 2^(e - 129)
    int exponent = binaryExponent + 128;
    // For 10 the binary exponent is 4, so e is 132 and f is 2^37, that is 1.25 * 2^3.
    if (exponent > 255) {
        return std::nullopt;
    }
    result.negative_ = value.negative();
    result.exponent_ = static_cast<std::uint8_t>(exponent);
    result.fraction_ = kept & fractionMask;
    return result;
}

ExtendedReal SixByteReal::toExtended() const {
    if (exponent_ == 0) {
        return {};
    }
    // (implicitOne | f) * 2^(e - 129 - 39), exact in 64 bits.
    return ExtendedReal::fromBinary(negative_, implicitOne | fraction_, exponent_ - exponentBias - fractionBits);
}

std::array<std::uint8_t, 6> SixByteReal::bytes() const {
    std::array<std::uint8_t, 6> out{};
    out[0] = exponent_;
    for (int i = 0; i < 5; ++i) {
        out[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>((fraction_ >> (8 * i)) & 0xFFU);
    }
    // The fraction fills only the low seven bits of this byte; for -10 it goes from 0x20 to 0xA0.
    if (negative_) {
        out[5] = static_cast<std::uint8_t>(out[5] | 0x80U);
    }
    return out;
}

SixByteReal SixByteReal::fromBytes(const std::array<std::uint8_t, 6>& bytes) {
    SixByteReal result;
    result.exponent_ = bytes[0];
    std::uint64_t fraction = 0;
    for (int i = 4; i >= 0; --i) {
        fraction = (fraction << 8) | bytes[static_cast<std::size_t>(i + 1)];
    }
    result.fraction_ = fraction & fractionMask;
    result.negative_ = (bytes[5] & 0x80U) != 0;
    return result;
}

}  // namespace kadlemor
