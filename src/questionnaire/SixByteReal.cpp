#include "questionnaire/SixByteReal.h"

#include <cmath>

namespace kadlemor {

namespace {
constexpr int exponentBias = 129;
constexpr std::uint64_t implicitOne = std::uint64_t{1} << SixByteReal::fractionBits;
}  // namespace

std::optional<SixByteReal> SixByteReal::fromExtended(ExtendedReal value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    SixByteReal result;
    ExtendedReal magnitude = std::fabs(value);
    if (magnitude < std::ldexp(1.0L, -128)) {
        return result;
    }
    // magnitude = fraction * 2^binaryExponent with fraction in [0.5, 1);
    // scaled by 2^64 it is the whole 64-bit significand, exactly.
    int binaryExponent = 0;
    ExtendedReal fraction = std::frexp(magnitude, &binaryExponent);
    auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    std::uint64_t kept = significand >> 24;
    if (((significand >> 23) & 1U) != 0) {
        ++kept;
    }
    if (kept == (implicitOne << 1)) {
        kept = implicitOne;
        ++binaryExponent;
    }
    // kept / 2^39 * 2^(binaryExponent - 1) = (1 + f / 2^39) * 2^(e - 129)
    int exponent = binaryExponent + 128;
    if (exponent > 255) {
        return std::nullopt;
    }
    result.negative_ = std::signbit(value);
    result.exponent_ = static_cast<std::uint8_t>(exponent);
    result.fraction_ = kept & fractionMask;
    return result;
}

ExtendedReal SixByteReal::toExtended() const {
    if (exponent_ == 0) {
        return 0.0L;
    }
    ExtendedReal magnitude = std::ldexp(static_cast<ExtendedReal>(implicitOne | fraction_),
                                        exponent_ - exponentBias - fractionBits);
    return negative_ ? -magnitude : magnitude;
}

std::array<std::uint8_t, 6> SixByteReal::bytes() const {
    std::array<std::uint8_t, 6> out{};
    out[0] = exponent_;
    for (int i = 0; i < 5; ++i) {
        out[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>((fraction_ >> (8 * i)) & 0xFFU);
    }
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
