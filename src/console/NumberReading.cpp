#include "console/NumberReading.h"

#include <array>
#include <bit>
#include <cstddef>

namespace kadlemor::numbers {
namespace {

constexpr std::int32_t maxExponent = 4998;

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Takes an optional sign at `i` and moves past it; true for a minus.
bool takeSign(std::string_view token, std::size_t& i) {
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        return token[i++] == '-';
    }
    return false;
}

// The largest n with 10^n inside the extended range (about 1.19 * 10^4932).
constexpr std::int32_t largestPowerOfTen = 4932;

// Returns 10^n for n >= 0, rounded to the nearest extended value, or
// infinity beyond the range. It is built as 5^n * 2^n, with 5^n formed
// exactly in 32-bit pieces (at most 11452 bits), so that rounding its top
// bits is right for every n.
ExtendedReal powerOfTen(std::int32_t n) {
    if (n > largestPowerOfTen) {
        return ExtendedReal::infinity();
    }
    std::array<std::uint32_t, 360> limbs{};
    limbs[0] = 1;
    std::size_t used = 1;
    auto multiply = [&](std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < used; ++i) {
            const std::uint64_t t = std::uint64_t{limbs[i]} * factor + carry;
            limbs[i] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) {
            limbs[used++] = static_cast<std::uint32_t>(carry);
        }
    };
    constexpr std::uint32_t fivePow13 = 1220703125U;
    std::int32_t rest = n;
    for (; rest >= 13; rest -= 13) {
        multiply(fivePow13);
    }
    for (; rest > 0; --rest) {
        multiply(5U);
    }
    // Takes the 64 bits from bit `from` upwards, with zeros above the top.
    auto bitsFrom = [&](std::size_t from) {
        std::uint64_t out = 0;
        for (std::size_t bit = 0; bit < 64; bit += 32) {
            const std::size_t at = from + bit;
            const std::size_t limb = at / 32;
            const auto shift = static_cast<unsigned>(at % 32);
            std::uint64_t piece = limb < used ? limbs[limb] >> shift : 0;
            if (shift != 0 && limb + 1 < used) {
                piece |= std::uint64_t{limbs[limb + 1]} << (32 - shift);
            }
            out |= (piece & 0xFFFFFFFFU) << bit;
        }
        return out;
    };
    const std::size_t length = 32 * used - static_cast<std::size_t>(std::countl_zero(limbs[used - 1]));
    const std::size_t from = length > 128 ? length - 128 : 0;
    std::uint64_t low = bitsFrom(from);
    // A set bit below the 128 taken stands for all of them: it lies far
    // below the rounding bit, so it only breaks what would look like a tie.
    for (std::size_t i = 0; i < from / 32 && (low & 1U) == 0; ++i) {
        low |= limbs[i] != 0 ? 1U : 0U;
    }
    if (from % 32 != 0 && (limbs[from / 32] & ((std::uint32_t{1} << (from % 32)) - 1)) != 0) {
        low |= 1U;
    }
    return ExtendedReal::fromBinary(false, bitsFrom(from + 64), low,
                                    n + static_cast<std::int32_t>(from));
}

}  // namespace

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

WholeNumber parseWholeNumber(std::string_view token) {
    std::size_t i = 0;
    const bool negative = takeSign(token, i);
    bool hex = false;
    if (i < token.size() && token[i] == '$') {
        hex = true;
        ++i;
    }
    if (i == token.size()) {
        return {};
    }

    std::uint32_t magnitude = 0;
    if (hex) {
        for (; i < token.size(); ++i) {
            int digit = hexDigitValue(token[i]);
            if (digit < 0 || magnitude > 0x0FFFFFFFu) {
                return {};
            }
            magnitude = magnitude * 16u + static_cast<std::uint32_t>(digit);
        }
    } else {
        const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
        for (; i < token.size(); ++i) {
            if (!isDecimalDigit(token[i])) {
                return {};
            }
            auto digit = static_cast<std::uint32_t>(token[i] - '0');
            if (magnitude > (limit - digit) / 10u) {
                return {};
            }
            magnitude = magnitude * 10u + digit;
        }
    }
    // The negation is modulo 2^32, so -$80000000 stays -2147483648; since
    // C++20 the conversion reads the bits as two's complement.
    return {static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude), true};
}

RealNumber parseRealNumber(std::string_view token) {
    std::size_t i = 0;
    const bool negative = takeSign(token, i);

    // Every mantissa digit, before and after the point, goes into one number.
    ExtendedReal mantissa;
    bool mantissaSeen = false;
    std::int32_t digitsAfterPoint = 0;
    for (; i < token.size() && isDecimalDigit(token[i]); ++i) {
        mantissa = mantissa.timesTenPlus(static_cast<std::uint8_t>(token[i] - '0'));
        mantissaSeen = true;
    }
    if (i < token.size() && token[i] == '.') {
        mantissaSeen = true;
        for (++i; i < token.size() && isDecimalDigit(token[i]); ++i) {
            mantissa = mantissa.timesTenPlus(static_cast<std::uint8_t>(token[i] - '0'));
            ++digitsAfterPoint;
        }
    }
    if (!mantissaSeen) {
        return {};
    }

    std::int32_t exponent = 0;
    if (i < token.size() && (token[i] == 'E' || token[i] == 'e')) {
        WholeNumber written = parseWholeNumber(token.substr(i + 1));
        if (!written.ok || written.value < -maxExponent || written.value > maxExponent) {
            return {};
        }
        exponent = written.value;
    } else if (i != token.size()) {
        return {};
    }

    // Both are bounded (the exponent above, the digits by the token), so the
    // difference cannot overflow.
    const std::int32_t k = exponent - digitsAfterPoint;
    const std::int32_t magnitude = k < 0 ? -k : k;
    ExtendedReal value = mantissa;
    const ExtendedReal power = powerOfTen(magnitude);
    if (!power.isInfinite()) {
        value = k < 0 ? value / power : value * power;
    } else {
        // 10^|k| is beyond the range although the result may not be (many
        // digits and a very small exponent); two halves keep it right. A
        // half that is itself beyond the range divides the value to 0, and
        // a zero mantissa times the two finite halves of 10^4998 stays 0.
        const ExtendedReal first = powerOfTen(magnitude / 2);
        const ExtendedReal second = powerOfTen(magnitude - magnitude / 2);
        value = k < 0 ? value / first / second : value * first * second;
    }
    if (value.isInfinite()) {
        return {};
    }
    return {negative ? -value : value, true};
}

}  // namespace kadlemor::numbers
