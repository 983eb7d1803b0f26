#pragma once

#include <limits>

namespace kadlemor {

// The real numbers the keyboard yields: extended precision, 64-bit mantissa.
using ExtendedReal = long double;
static_assert(std::numeric_limits<ExtendedReal>::digits == 64,
              "the real-number read needs an extended type with a 64-bit mantissa");

}  // namespace kadlemor
