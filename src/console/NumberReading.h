#pragma once

#include <cstdint>
#include <string_view>

#include "console/ExtendedReal.h"

namespace kadlemor::numbers {

struct WholeNumber {
    std::int32_t value = 0;
    bool ok = false;
};

struct RealNumber {
    ExtendedReal value;
    bool ok = false;
};

// The value of a hexadecimal digit of either case, or -1.
int hexDigitValue(char c);

// An optional sign, then decimal digits or '$' and hexadecimal digits. The
// decimal range is that of a signed 32-bit number; a hexadecimal value must
// fit in 32 bits and is read as two's complement. Any stray byte fails the
// whole token. A failed token gives 0.
WholeNumber parseWholeNumber(std::string_view token);

// An optional sign, a mantissa of digits with an optional point (at least a
// digit or the point), then optionally 'E' or 'e' and an exponent in the
// whole-number grammar within -4998..4998. A result beyond the extended range
// fails; one below it underflows towards 0. A failed token gives 0.
RealNumber parseRealNumber(std::string_view token);

}  // namespace kadlemor::numbers
