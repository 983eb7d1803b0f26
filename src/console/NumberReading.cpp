#include "console/NumberReading.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "console/ExtendedRealBits.h"

namespace kadlemor::numbers {
namespace {

constexpr std::int32_t maxExponent = 4998;

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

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

// An optional sign at the front of the token; `i` moves behind it.
bool takeSign(std::string_view token, std::size_t& i) {
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        return token[i++] == '-';
    }
    return false;
}

static_assert(std::numeric_limits<ExtendedReal>::max_exponent10 == 4932);

__extension__ using Uint128 = unsigned __int128;

// A positive number significand * 2^exponent, the significand's top bit set.
struct WideReal {
    Uint128 significand = 0;
    std::int32_t exponent = 0;
};

std::uint64_t high64(Uint128 v) { return static_cast<std::uint64_t>(v >> 64); }
std::uint64_t low64(Uint128 v) { return static_cast<std::uint64_t>(v); }

// The product cut to its top 128 bits: at most 2^-127 relative below it.
WideReal multiply(const WideReal& a, const WideReal& b) {
    const Uint128 a1 = high64(a.significand);
    const Uint128 a0 = low64(a.significand);
    const Uint128 b1 = high64(b.significand);
    const Uint128 b0 = low64(b.significand);
    const Uint128 p11 = a1 * b1;
    const Uint128 p10 = a1 * b0;
    const Uint128 p01 = a0 * b1;
    const Uint128 p00 = a0 * b0;
    // The middle column, with its carries, then the top 128 of 256 bits.
    const Uint128 middle = Uint128{high64(p00)} + low64(p10) + low64(p01);
    Uint128 top = p11 + high64(p10) + high64(p01) + high64(middle);
    const std::uint64_t next = low64(middle);
    WideReal product;
    product.exponent = a.exponent + b.exponent + 128;
    if ((high64(top) >> 63) == 0) {
        top = (top << 1) | (next >> 63);
        --product.exponent;
    }
    product.significand = top;
    return product;
}

// 10 to the n-th, n >= 0, rounded to the nearest extended value; infinite
// where it leaves the extended range. By squaring in 128 bits: exact up to
// 10^38, and far too close for a wrong rounding beyond.
ExtendedReal powerOfTen(std::int32_t n) {
    if (n > std::numeric_limits<ExtendedReal>::max_exponent10) {
        return std::numeric_limits<ExtendedReal>::infinity();
    }
    WideReal result{Uint128{1} << 127, -127};
    WideReal base{Uint128{10} << 124, -124};
    auto rest = static_cast<std::uint32_t>(n);
    while (rest != 0) {
        if ((rest & 1U) != 0) {
            result = multiply(result, base);
        }
        rest >>= 1;
        if (rest != 0) {
            base = multiply(base, base);
        }
    }
    std::uint64_t significand = high64(result.significand);
    std::int32_t exponent = result.exponent + 64;
    const std::uint64_t dropped = low64(result.significand);
    const std::uint64_t half = std::uint64_t{1} << 63;
    if (dropped > half || (dropped == half && (significand & 1U) != 0)) {
        ++significand;
        if (significand == 0) {
            significand = half;
            ++exponent;
        }
    }
    // significand * 2^exponent with the integer bit at 63.
    return fromBits({significand, static_cast<std::uint16_t>(exponent + 63 + ExtendedBits::bias)});
}

}  // namespace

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
    // Negation modulo 2^32 (-$80000000 stays -2147483648), then the bits
    // read as two's complement, which the conversion does since C++20.
    return {static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude), true};
}

RealNumber parseRealNumber(std::string_view token) {
    std::size_t i = 0;
    const bool negative = takeSign(token, i);

    // Every mantissa digit, before and after the point, goes into one number.
    ExtendedReal mantissa = 0.0L;
    bool mantissaSeen = false;
    std::int32_t digitsAfterPoint = 0;
    for (; i < token.size() && isDecimalDigit(token[i]); ++i) {
        mantissa = mantissa * 10.0L + static_cast<ExtendedReal>(token[i] - '0');
        mantissaSeen = true;
    }
    if (i < token.size() && token[i] == '.') {
        mantissaSeen = true;
        for (++i; i < token.size() && isDecimalDigit(token[i]); ++i) {
            mantissa = mantissa * 10.0L + static_cast<ExtendedReal>(token[i] - '0');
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
    ExtendedReal power = powerOfTen(magnitude);
    if (std::isfinite(power)) {
        value = k < 0 ? value / power : value * power;
    } else {
        // 10^|k| is beyond the range although the result may not be (many
        // digits and a very small exponent); two finite halves keep it right,
        // and a zero mantissa stays 0 instead of becoming 0 times infinity.
        ExtendedReal first = powerOfTen(magnitude / 2);
        ExtendedReal second = powerOfTen(magnitude - magnitude / 2);
        value = k < 0 ? value / first / second : value * first * second;
    }
    if (std::isinf(value)) {
        return {};
    }
    return {negative ? -value : value, true};
}

}  // namespace kadlemor::numbers
