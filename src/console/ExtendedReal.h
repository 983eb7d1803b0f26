#pragma once

// The real numbers the keyboard yields, in the x87 extended format's value
// set: a sign, a 15-bit exponent (bias 16383) and a 64-bit significand with
// an explicit integer bit, subnormals below 2^-16382 down to 2^-16445, and
// infinity for what overflows. Every operation rounds to nearest, a tie to
// the even significand, as the x87 does with its precision set to 64 bits.
// It is done with integers alone, so every processor gets the same bits.
//
// Only what the program does with such a number is here: building one from
// a whole number or from significand and power of two, multiplying,
// dividing, the reading's "times ten plus a digit", negation, and taking it
// apart. There is no NaN: the forms that would make one (0 * inf, inf / inf,
// x / 0) give infinity, which every caller refuses as out of range.

#include <bit>
#include <cstdint>

namespace kadlemor {

class ExtendedReal {
public:
    static constexpr int bias = 16383;
    static constexpr std::uint16_t exponentMask = 0x7FFFU;
    static constexpr std::uint16_t signBit = 0x8000U;
    // The power of two of a significand's lowest bit in the subnormal range,
    // and so at the smallest normal exponent.
    static constexpr std::int32_t lowestUnit = 1 - bias - 63;

    constexpr ExtendedReal() = default;

    // Makes significand * 2^exponent, rounded.
    static constexpr ExtendedReal fromBinary(bool negative, std::uint64_t significand, std::int32_t exponent) {
        return rounded(negative, Wide{0, significand}, false, exponent);
    }
    // Makes (high * 2^64 + low) * 2^exponent, rounded.
    static constexpr ExtendedReal fromBinary(bool negative, std::uint64_t high, std::uint64_t low,
                                             std::int32_t exponent) {
        return rounded(negative, Wide{high, low}, false, exponent);
    }
    static constexpr ExtendedReal fromWhole(std::uint64_t value) { return fromBinary(false, value, 0); }
    static constexpr ExtendedReal infinity(bool negative = false) {
        ExtendedReal r;
        r.signAndExponent_ = static_cast<std::uint16_t>(exponentMask | (negative ? signBit : 0U));
        r.significand_ = std::uint64_t{1} << 63;
        return r;
    }

    // The two fields of the x87 format: the sign above the biased exponent
    // (0 for zero and subnormals, 0x7FFF for infinity), and the significand.
    constexpr std::uint16_t signAndExponent() const { return signAndExponent_; }
    constexpr std::uint64_t significand() const { return significand_; }
    constexpr std::uint16_t biasedExponent() const {
        return static_cast<std::uint16_t>(signAndExponent_ & exponentMask);
    }
    constexpr bool negative() const { return (signAndExponent_ & signBit) != 0; }
    constexpr bool isZero() const { return significand_ == 0; }
    constexpr bool isInfinite() const { return biasedExponent() == exponentMask; }

    // The same value with the same sign: +0 and -0 differ here.
    friend constexpr bool operator==(const ExtendedReal&, const ExtendedReal&) = default;

    constexpr ExtendedReal operator-() const {
        ExtendedReal r = *this;
        r.signAndExponent_ = static_cast<std::uint16_t>(r.signAndExponent_ ^ signBit);
        return r;
    }

    friend constexpr ExtendedReal operator*(const ExtendedReal& a, const ExtendedReal& b) {
        const bool negative = a.negative() != b.negative();
        if (a.isInfinite() || b.isInfinite()) {
            return infinity(negative);
        }
        if (a.isZero() || b.isZero()) {
            return zero(negative);
        }
        const Unpacked x = a.unpacked();
        const Unpacked y = b.unpacked();
        return rounded(negative, multiply(x.significand, y.significand), false, x.exponent + y.exponent);
    }

    friend constexpr ExtendedReal operator/(const ExtendedReal& a, const ExtendedReal& b) {
        const bool negative = a.negative() != b.negative();
        if (a.isInfinite() || b.isZero()) {
            return infinity(negative);
        }
        if (b.isInfinite() || a.isZero()) {
            return zero(negative);
        }
        const Unpacked x = a.unpacked();
        const Unpacked y = b.unpacked();
        // Both significands have their top bit set, so the quotient of
        // x * 2^65 / y has 65 or 66 bits: 64 and a rounding bit at least,
        // and the remainder tells whether anything lies below them.
        std::uint64_t remainder = x.significand;
        Wide quotient;
        for (int i = 0; i < 66; ++i) {
            bool carry = false;
            if (i != 0) {
                carry = (remainder >> 63) != 0;
                remainder <<= 1;
            }
            const bool bit = carry || remainder >= y.significand;
            if (bit) {
                remainder -= y.significand;  // wraps modulo 2^64, still right after a carry
            }
            quotient = quotient.shiftedLeft(1);
            quotient.low |= bit ? 1U : 0U;
        }
        return rounded(negative, quotient, remainder != 0, x.exponent - y.exponent - 65);
    }

    // Returns this * 10 + digit for a value of at least 0. It rounds after
    // the product and again after the sum, as two x87 instructions would.
    constexpr ExtendedReal timesTenPlus(std::uint8_t digit) const {
        const ExtendedReal product = *this * fromWhole(10);
        if (digit == 0 || product.isInfinite()) {
            return product;
        }
        if (product.isZero()) {
            return fromWhole(digit);
        }
        const ExtendedReal addend = fromWhole(digit);
        Unpacked high = product.unpacked();
        Unpacked low = addend.unpacked();
        ExtendedReal larger = product;
        if (high.exponent < low.exponent) {
            const Unpacked t = high;
            high = low;
            low = t;
            larger = addend;
        }
        const std::int32_t gap = high.exponent - low.exponent;
        if (gap > 64) {
            // The smaller one is less than half a unit of the larger one's
            // last bit: the sum rounds to the larger one.
            return larger;
        }
        const Wide sum = Wide{0, high.significand}.shiftedLeft(static_cast<unsigned>(gap)).plus(low.significand);
        return rounded(false, sum, false, low.exponent);
    }

private:
    // A 128-bit unsigned number in two halves.
    struct Wide {
        std::uint64_t high = 0;
        std::uint64_t low = 0;

        constexpr unsigned bitLength() const {
            return high != 0 ? 128U - static_cast<unsigned>(std::countl_zero(high))
                             : 64U - static_cast<unsigned>(std::countl_zero(low));
        }
        constexpr Wide shiftedLeft(unsigned n) const {
            if (n == 0) {
                return *this;
            }
            if (n >= 128) {
                return {};
            }
            if (n >= 64) {
                return {low << (n - 64), 0};
            }
            return {(high << n) | (low >> (64 - n)), low << n};
        }
        constexpr Wide shiftedRight(unsigned n) const {
            if (n == 0) {
                return *this;
            }
            if (n >= 128) {
                return {};
            }
            if (n >= 64) {
                return {0, high >> (n - 64)};
            }
            return {high >> n, (low >> n) | (high << (64 - n))};
        }
        constexpr bool bit(unsigned n) const {
            return n < 64 ? ((low >> n) & 1U) != 0 : n < 128 && ((high >> (n - 64)) & 1U) != 0;
        }
        // Whether any of the bits below n is set.
        constexpr bool anyBelow(unsigned n) const {
            if (n >= 128) {
                return high != 0 || low != 0;
            }
            const Wide kept = shiftedRight(n).shiftedLeft(n);
            return kept.high != high || kept.low != low;
        }
        constexpr Wide plus(std::uint64_t addend) const {
            const std::uint64_t sum = low + addend;
            return {high + (sum < low ? 1U : 0U), sum};
        }
    };

    // A finite non-zero magnitude as significand * 2^exponent, top bit set.
    struct Unpacked {
        std::uint64_t significand;
        std::int32_t exponent;
    };

    static constexpr ExtendedReal zero(bool negative) {
        ExtendedReal r;
        r.signAndExponent_ = negative ? signBit : 0;
        return r;
    }

    constexpr Unpacked unpacked() const {
        const int leading = std::countl_zero(significand_);
        const std::int32_t biased = biasedExponent() == 0 ? 1 : biasedExponent();
        return {significand_ << leading, biased - bias - 63 - leading};
    }

    static constexpr Wide multiply(std::uint64_t a, std::uint64_t b) {
        const std::uint64_t a1 = a >> 32;
        const std::uint64_t a0 = a & 0xFFFFFFFFU;
        const std::uint64_t b1 = b >> 32;
        const std::uint64_t b0 = b & 0xFFFFFFFFU;
        const std::uint64_t p00 = a0 * b0;
        const std::uint64_t p01 = a0 * b1;
        const std::uint64_t p10 = a1 * b0;
        const std::uint64_t p11 = a1 * b1;
        const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFU) + (p10 & 0xFFFFFFFFU);
        return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFU)};
    }

    // Rounds (value, plus a little more where sticky) * 2^exponent to
    // nearest, a tie to even. Where sticky is set, value has at least 65
    // bits, so the rounding bit of a normal result is one of its own.
    static constexpr ExtendedReal rounded(bool negative, Wide value, bool sticky, std::int32_t exponent) {
        if (value.high == 0 && value.low == 0) {
            return zero(negative);
        }
        const auto length = static_cast<std::int32_t>(value.bitLength());
        // Drop bits until 64 are left, but never below the lowest unit.
        std::int32_t drop = length - 64;
        if (lowestUnit - exponent > drop) {
            drop = lowestUnit - exponent;
        }
        std::uint64_t kept = 0;
        bool roundUp = false;
        if (drop <= 0) {
            kept = value.shiftedLeft(static_cast<unsigned>(-drop)).low;
        } else {
            const auto n = static_cast<unsigned>(drop);
            kept = value.shiftedRight(n).low;
            const bool half = value.bit(n - 1);
            const bool below = sticky || value.anyBelow(n - 1);
            roundUp = half && (below || (kept & 1U) != 0);
        }
        std::int32_t unit = exponent + drop;
        if (roundUp) {
            ++kept;
            if (kept == 0) {
                kept = std::uint64_t{1} << 63;
                ++unit;
            }
        }
        // A significand with its top bit set is normal, its unit at least
        // the lowest; one without is subnormal at the lowest unit.
        const std::int32_t biased = (kept >> 63) != 0 ? unit - lowestUnit + 1 : 0;
        if (biased >= exponentMask) {
            return infinity(negative);
        }
        ExtendedReal r;
        r.signAndExponent_ = static_cast<std::uint16_t>(biased | (negative ? signBit : 0));
        r.significand_ = kept;
        return r;
    }

    std::uint16_t signAndExponent_ = 0;
    std::uint64_t significand_ = 0;
};

}  // namespace kadlemor
