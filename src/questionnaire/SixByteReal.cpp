#include "questionnaire/SixByteReal.h"

#include <bit>
#include <cstring>
#include <limits>

namespace kadlemor {

namespace {
constexpr int exponentBias = 129;
constexpr std::uint64_t implicitOne = std::uint64_t{1} << SixByteReal::fractionBits;

// The x87 extended format, taken apart by hand so no maths library is
// needed: a 64-bit significand with an explicit integer bit, then 15 bits of
// exponent (bias 16383) and the sign, little-endian.
static_assert(std::numeric_limits<ExtendedReal>::digits == 64);
static_assert(std::numeric_limits<ExtendedReal>::max_exponent == 16384);
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(ExtendedReal) >= 10);
constexpr int extendedBias = 16383;
constexpr std::uint16_t extendedExponentMask = 0x7FFFU;

struct ExtendedParts {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
};

ExtendedParts partsOf(ExtendedReal value) {
    unsigned char raw[sizeof(ExtendedReal)];
    std::memcpy(raw, &value, sizeof raw);
    ExtendedParts parts;
    std::memcpy(&parts.significand, raw, sizeof parts.significand);
    std::memcpy(&parts.signAndExponent, raw + sizeof parts.significand, sizeof parts.signAndExponent);
    return parts;
}

ExtendedReal fromParts(const ExtendedParts& parts) {
    unsigned char raw[sizeof(ExtendedReal)] = {};
    std::memcpy(raw, &parts.significand, sizeof parts.significand);
    std::memcpy(raw + sizeof parts.significand, &parts.signAndExponent, sizeof parts.signAndExponent);
    ExtendedReal value;
    std::memcpy(&value, raw, sizeof raw);
    return value;
}
}  // namespace

std::optional<SixByteReal> SixByteReal::fromExtended(ExtendedReal value) {
    const ExtendedParts parts = partsOf(value);
    const int biased = parts.signAndExponent & extendedExponentMask;
    if (biased == extendedExponentMask) {
        return std::nullopt;  // infinite or not a number
    }
    SixByteReal result;
    std::uint64_t significand = parts.significand;
    if (biased == 0 || significand == 0) {
        return result;  // zero or far below 2^-128
    }
    // magnitude = significand / 2^63 * 2^(biased - bias); a significand
    // without its top bit (never made by arithmetic) is normalised first.
    int binaryExponent = biased - extendedBias + 1;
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
    if (kept == (implicitOne << 1)) {
        kept = implicitOne;
        ++binaryExponent;
    }
    // kept / 2^39 * 2^(binaryExponent - 1) = (1 + f / 2^39) * 2^(e - 129)
    int exponent = binaryExponent + 128;
    if (exponent > 255) {
        return std::nullopt;
    }
    result.negative_ = (parts.signAndExponent & 0x8000U) != 0;
    result.exponent_ = static_cast<std::uint8_t>(exponent);
    result.fraction_ = kept & fractionMask;
    return result;
}

ExtendedReal SixByteReal::toExtended() const {
    if (exponent_ == 0) {
        return 0.0L;
    }
    // (implicitOne | f) / 2^39 * 2^(e - 129), with the significand moved up
    // to the explicit integer bit of the extended format.
    ExtendedParts parts;
    parts.significand = (implicitOne | fraction_) << (63 - fractionBits);
    const int biased = exponent_ - exponentBias + extendedBias;
    parts.signAndExponent = static_cast<std::uint16_t>(biased | (negative_ ? 0x8000 : 0));
    return fromParts(parts);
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
