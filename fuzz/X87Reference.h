#pragma once

// The real-number read done with the x87's own extended arithmetic, to judge
// the integer ExtendedReal against the hardware. Only where long double is
// the x87 format: on x86-64 with a 64-bit significand.

#include <cfloat>

#if defined(__x86_64__) && LDBL_MANT_DIG == 64
#define KADLEMOR_X87_REFERENCE 1

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/ExtendedReal.h"
#include "console/NumberReading.h"

namespace kadlemor::x87 {

// The two fields of an x87 value in memory: significand, then sign and
// exponent, little-endian as x86 is.
inline ExtendedReal fromHardware(long double value) {
    unsigned char raw[sizeof value];
    std::memcpy(raw, &value, sizeof raw);
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&significand, raw, sizeof significand);
    std::memcpy(&signAndExponent, raw + sizeof significand, sizeof signAndExponent);
    const bool negative = (signAndExponent & ExtendedReal::signBit) != 0;
    const int biased = signAndExponent & ExtendedReal::exponentMask;
    if (biased == ExtendedReal::exponentMask) {
        return ExtendedReal::infinity(negative);
    }
    // Exact: every finite x87 value is a 64-bit significand times a power
    // of two inside the range.
    const std::int32_t exponent = (biased == 0 ? 1 : biased) - ExtendedReal::bias - 63;
    return ExtendedReal::fromBinary(negative, significand, exponent);
}

inline long double toHardware(const ExtendedReal& value) {
    unsigned char raw[sizeof(long double)] = {};
    const std::uint64_t significand = value.significand();
    const std::uint16_t signAndExponent = value.signAndExponent();
    std::memcpy(raw, &significand, sizeof significand);
    std::memcpy(raw + sizeof significand, &signAndExponent, sizeof signAndExponent);
    long double out;
    std::memcpy(&out, raw, sizeof out);
    return out;
}

// 10^n from the C library's conversion, which rounds correctly.
inline long double powerOfTen(std::int32_t n) {
    const std::string text = "1e" + std::to_string(n);
    return std::strtold(text.c_str(), nullptr);
}

struct Reading {
    long double value = 0.0L;
    bool ok = false;
};

// The reading's grammar and arithmetic in long double: every digit as
// value * 10 + digit, then one multiplication or division by 10^|k|, or two
// by its halves where 10^|k| leaves the range.
inline Reading parseReal(std::string_view token) {
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i++] == '-';
    }
    auto digit = [&](std::size_t at) { return token[at] >= '0' && token[at] <= '9'; };
    long double mantissa = 0.0L;
    bool seen = false;
    std::int32_t after = 0;
    for (; i < token.size() && digit(i); ++i) {
        mantissa = mantissa * 10.0L + static_cast<long double>(token[i] - '0');
        seen = true;
    }
    if (i < token.size() && token[i] == '.') {
        seen = true;
        for (++i; i < token.size() && digit(i); ++i) {
            mantissa = mantissa * 10.0L + static_cast<long double>(token[i] - '0');
            ++after;
        }
    }
    if (!seen) {
        return {};
    }
    std::int32_t exponent = 0;
    if (i < token.size() && (token[i] == 'E' || token[i] == 'e')) {
        const numbers::WholeNumber written = numbers::parseWholeNumber(token.substr(i + 1));
        if (!written.ok || written.value < -4998 || written.value > 4998) {
            return {};
        }
        exponent = written.value;
    } else if (i != token.size()) {
        return {};
    }
    const std::int32_t k = exponent - after;
    const std::int32_t magnitude = k < 0 ? -k : k;
    long double value = mantissa;
    const long double power = powerOfTen(magnitude);
    if (!std::isinf(power)) {
        value = k < 0 ? value / power : value * power;
    } else {
        const long double first = powerOfTen(magnitude / 2);
        const long double second = powerOfTen(magnitude - magnitude / 2);
        value = k < 0 ? value / first / second : value * first * second;
    }
    if (std::isinf(value)) {
        return {};
    }
    return {negative ? -value : value, true};
}

}  // namespace kadlemor::x87

#endif
