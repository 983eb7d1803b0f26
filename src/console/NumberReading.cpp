#include "console/NumberReading.h"

#include <cmath>
#include <cstddef>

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

// Two's complement by hand, so no conversion ever depends on the compiler.
std::int32_t fromTwosComplement(std::uint32_t bits) {
    if (bits <= 0x7FFFFFFFu) {
        return static_cast<std::int32_t>(bits);
    }
    return static_cast<std::int32_t>(bits - 0x80000000u) - 0x7FFFFFFF - 1;
}

// 10 to the n-th, n >= 0; infinite where it leaves the extended range.
ExtendedReal powerOfTen(std::int32_t n) {
    return std::pow(ExtendedReal{10}, static_cast<ExtendedReal>(n));
}

}  // namespace

WholeNumber parseWholeNumber(std::string_view token) {
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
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
        // Negation modulo 2^32: -$80000000 stays -2147483648.
        std::uint32_t bits = negative ? 0u - magnitude : magnitude;
        return {fromTwosComplement(bits), true};
    }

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
    std::uint32_t bits = negative ? 0u - magnitude : magnitude;
    return {fromTwosComplement(bits), true};
}

RealNumber parseRealNumber(std::string_view token) {
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }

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
