/*
 * Numbers are vectors of 32-bit limbs, and each operation carries through 64-bit intermediates, so
 * no bits are lost. nearestExtended ties the pieces together: it scales a fraction by a power of
 * two until the integer quotient fills 64 bits, divides by shift and subtract, and rounds on the
 * remainder. Comparison and bit length rely on the top limb being nonzero, so each operation must
 * leave its result in that form.
 */
#pragma once

// Unsigned big integers, just enough to judge a real-number read exactly:
// products, shifts, comparison and the nearest extended real to a fraction.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/ExtendedReal.h"

namespace kadlemor::fuzz {

// Zero has no limbs at all, and any other value ends in a nonzero limb, so each value has exactly
// one representation.
class BigNumber {
public:
    BigNumber() = default;
    explicit BigNumber(std::uint64_t v) {
        while (v != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(v));
            v >>= 32;
        }
    }

    bool isZero() const { return limbs_.empty(); }

    std::size_t bitLength() const {
        if (limbs_.empty()) {
            return 0;
        }
        std::size_t bits = 32 * (limbs_.size() - 1);
        for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) {
            ++bits;
        }
        return bits;
    }

    // A limb times the factor plus the carry is at most (2^32 - 1) * 2^32, which fits in 64 bits.
    // The trim matters for a factor of 0, which leaves only zero limbs.
    void multiplySmall(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            std::uint64_t t = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        }
        trim();
    }

    void addSmall(std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::size_t i = 0; carry != 0; ++i) {
            // A limb is added only while a carry is left, so it ends up nonzero and needs no trim.
            // Adding 1 to 2^32 - 1 gives the limbs 0, 1.
            if (i == limbs_.size()) {
                limbs_.push_back(0);
            }
            std::uint64_t t = std::uint64_t{limbs_[i]} + carry;
            limbs_[i] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
    }

    BigNumber shiftedLeft(std::size_t bits) const {
        if (limbs_.empty()) {
            return {};
        }
        BigNumber r;
        std::size_t whole = bits / 32;
        // A shift by 33 is one whole zero limb and 1 bit. With no odd bits the carry would need a
        // shift by 32, which is undefined for a 32-bit value, hence the tests of part below.
        unsigned part = static_cast<unsigned>(bits % 32);
        r.limbs_.assign(whole, 0);
        std::uint32_t carry = 0;
        for (std::uint32_t limb : limbs_) {
            r.limbs_.push_back(part == 0 ? limb : (limb << part) | carry);
            carry = part == 0 ? 0 : limb >> (32 - part);
        }
        if (carry != 0) {
            r.limbs_.push_back(carry);
        }
        return r;
    }

    // Gives -1, 0 or 1. More limbs means larger only because neither number has leading zero
    // limbs.
    friend int compare(const BigNumber& a, const BigNumber& b) {
        if (a.limbs_.size() != b.limbs_.size()) {
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        }
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) {
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
            }
        }
        return 0;
    }

    // a - b for a >= b.
    friend BigNumber difference(const BigNumber& a, const BigNumber& b) {
        BigNumber r = a;
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < r.limbs_.size(); ++i) {
            std::int64_t t = std::int64_t{r.limbs_[i]} - borrow - (i < b.limbs_.size() ? std::int64_t{b.limbs_[i]} : 0);
            borrow = t < 0 ? 1 : 0;
            // A negative t is at least -2^32, so adding 2^32 once brings it back into limb range.
            r.limbs_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
        }
        r.trim();
        return r;
    }

    friend BigNumber sum(const BigNumber& a, const BigNumber& b) {
        BigNumber r;
        std::size_t n = std::max(a.limbs_.size(), b.limbs_.size());
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint64_t t = carry + (i < a.limbs_.size() ? a.limbs_[i] : 0u) + (i < b.limbs_.size() ? b.limbs_[i] : 0u);
            r.limbs_.push_back(static_cast<std::uint32_t>(t));
            carry = t >> 32;
        }
        if (carry != 0) {
            r.limbs_.push_back(static_cast<std::uint32_t>(carry));
        }
        return r;
    }

    friend BigNumber product(const BigNumber& a, const BigNumber& b) {
        if (a.isZero() || b.isZero()) {
            return {};
        }
        BigNumber r;
        r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
        for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
                // The largest case, (2^32 - 1)^2 + 2 * (2^32 - 1), is exactly 2^64 - 1, so t
                // cannot overflow.
                std::uint64_t t = std::uint64_t{a.limbs_[i]} * b.limbs_[j] + r.limbs_[i + j] + carry;
                r.limbs_[i + j] = static_cast<std::uint32_t>(t);
                carry = t >> 32;
            }
            r.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
        }
        r.trim();
        return r;
    }

    static BigNumber powerOfTen(std::size_t n) {
        BigNumber r(1);
        // 10^9 is the largest power of ten that fits a limb; n = 20 takes two of these steps and
        // then two by 10.
        for (; n >= 9; n -= 9) {
            r.multiplySmall(1000000000u);
        }
        for (; n > 0; --n) {
            r.multiplySmall(10u);
        }
        return r;
    }

    // The quotient of a / b, known to be below 2 to the 66th; a keeps the remainder.
    friend std::uint64_t divideSmallQuotient(BigNumber& a, const BigNumber& b, bool& above64) {
        std::uint64_t q = 0;
        above64 = false;
        // Before each step a is below b * 2^(bit + 1), so one subtraction per bit is enough. For 7
        // / 2, bit 1 takes off 4 and bit 0 takes off 2, giving 3 with 1 left in a. Needs b > 0.
        // Bits 64 and 65 don't fit in q and are only flagged, so q is incomplete when above64 is
        // set.
        for (int bit = 65; bit >= 0; --bit) {
            BigNumber shifted = b.shiftedLeft(static_cast<std::size_t>(bit));
            if (compare(shifted, a) <= 0) {
                a = difference(a, shifted);
                if (bit >= 64) {
                    above64 = true;
                } else {
                    q |= std::uint64_t{1} << bit;
                }
            }
        }
        return q;
    }

private:
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) {
            limbs_.pop_back();
        }
    }

    std::vector<std::uint32_t> limbs_;
};

// The extended real nearest to p / q (ties to even), for p, q > 0 and a
// quotient well inside the normal range.
inline ExtendedReal nearestExtended(const BigNumber& p, const BigNumber& q) {
    // The bit lengths place the scaled quotient between 2^63 and 2^65, so at most one bit too
    // many. For 3 / 1 the scale starts at 63, the quotient 3 * 2^63 passes 64 bits, and scale 62
    // gives 3 * 2^62.
    long long scale = 64 - (static_cast<long long>(p.bitLength()) - static_cast<long long>(q.bitLength()));
    for (;;) {
        BigNumber num = scale >= 0 ? p.shiftedLeft(static_cast<std::size_t>(scale)) : p;
        // A negative scale enlarges the divisor instead of shifting p right, which would drop bits
        // the rounding needs.
        BigNumber den = scale >= 0 ? q : q.shiftedLeft(static_cast<std::size_t>(-scale));
        bool above64 = false;
        std::uint64_t m = divideSmallQuotient(num, den, above64);
        if (above64) {
            --scale;
            continue;
        }
        if ((m >> 63) == 0) {
            ++scale;
            continue;
        }
        // num now holds the remainder, so twice it against den tells whether the lost fraction is
        // below, at or above one half. For 1 / 3 at scale 65 the remainder is 2, and 4 > 3 rounds
        // up.
        int half = compare(num.shiftedLeft(1), den);
        if (half > 0 || (half == 0 && (m & 1) != 0)) {
            // Incrementing would wrap to 0; the rounded value 2^64 is written as 2^63 with the
            // exponent one higher.
            if (m == UINT64_MAX) {
                return ExtendedReal::fromBinary(false, std::uint64_t{1} << 63, static_cast<std::int32_t>(1 - scale));
            }
            ++m;
        }
        return ExtendedReal::fromBinary(false, m, static_cast<std::int32_t>(-scale));
    }
}

}  // namespace kadlemor::fuzz
