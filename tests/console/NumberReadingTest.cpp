/*
 * Runs the whole-number and real-number parsers over token tables and over a few tokens built at
 * run time. Each parser returns a result holding an ok flag and a value, and the table tests
 * compare both, so a refused token must also give zero. The tables fix the grammar and the plain
 * range limits. The later tests cover digits and exponent that leave the range only separately or
 * only together, and the precision of long digit strings.
 */
#include "console/NumberReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kadlemor::numbers {
namespace {

struct WholeCase {
    const char* token;
    bool ok;
    std::int32_t value;
};

// Hex digits fill a 32-bit pattern and the sign then negates it with wraparound: $FFFFFFFF is -1,
// so -$FFFFFFFF is 1. Decimal tokens are held to the signed range instead, so 2147483648 passes
// only with a minus.
constexpr WholeCase wholeCases[] = {
    {"42", true, 42},
    {"+5", true, 5},
    {"-0", true, 0},
    {"007", true, 7},
    {"$1F", true, 31},
    {"$ff", true, 255},
    {"-$10", true, -16},
    {"+$a", true, 10},
    {"$FFFFFFFF", true, -1},
    {"$80000000", true, std::numeric_limits<std::int32_t>::min()},
    {"-$80000000", true, std::numeric_limits<std::int32_t>::min()},
    {"-$FFFFFFFF", true, 1},
    {"$000000000000001", true, 1},
    {"2147483647", true, 2147483647},
    {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
    {"0000000000000000000000002147483647", true, 2147483647},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"4294967296", false, 0},
    {"99999999999999999999", false, 0},
    {"$100000000", false, 0},
    {"$", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {"-$", false, 0},
    {"--5", false, 0},
    {"+-5", false, 0},
    {"$-5", false, 0},
    {"0x1F", false, 0},
    {"1.0", false, 0},
    {"7x", false, 0},
    {"$1G", false, 0},
    {"1e3", false, 0},
    {"", false, 0},
};

TEST(WholeNumberGrammar, AcceptsExactlyTheGrammarAndRange) {
    for (const WholeCase& c : wholeCases) {
        WholeNumber n = parseWholeNumber(c.token);
        EXPECT_EQ(n.ok, c.ok) << c.token;
        EXPECT_EQ(n.value, c.value) << c.token;
    }
}

// Expected values need the L suffix: 0.01 rounded to double first would not equal the extended
// result exactly.
struct RealCase {
    const char* token;
    bool ok;
    ExtendedReal value;
};

// The exponent follows the whole-number grammar, hex included: 1e$FFFFFFFF has exponent -1 and
// gives 0.1.
const RealCase realCases[] = {
    {"0.5", true, 0.5L},
    {".5", true, 0.5L},
    {"5.", true, 5.0L},
    {".", true, 0.0L},
    {"+.", true, 0.0L},
    {"-.5", true, -0.5L},
    {"1e3", true, 1000.0L},
    {"1E-2", true, 0.01L},
    {"2e$A", true, 2e10L},
    {"+1.5E+2", true, 150.0L},
    {"12.25e-$1", true, 1.225L},
    {"1e$FFFFFFFF", true, 0.1L},
    {"007.500", true, 7.5L},
    {"1e4932", true, 1e4932L},
    {"1e-4940", true, 1e-4940L},    // below the normal range: a subnormal
    {"1e-4998", true, 0.0L},        // underflows without failing
    {"0e4998", true, 0.0L},         // zero times a power beyond the range
    {"0.0000000000e4998", true, 0.0L},
    {"1e4933", false, 0.0L},
    {"1e4999", false, 0.0L},
    {"1e-99999", false, 0.0L},
    {"1e$1387", false, 0.0L},       // 4999
    {"0,5", false, 0.0L},
    {"1e", false, 0.0L},
    {"1e+", false, 0.0L},
    {"1e1.5", false, 0.0L},
    {"e5", false, 0.0L},
    {".e5", true, 0.0L},
    {"1.2.3", false, 0.0L},
    {"-", false, 0.0L},
    {"+", false, 0.0L},
    {"--1", false, 0.0L},
    {"1x", false, 0.0L},
    {"$10", false, 0.0L},
    {"1ee3", false, 0.0L},
    {"", false, 0.0L},
};

TEST(RealNumberGrammar, AcceptsExactlyTheGrammarAndRange) {
    for (const RealCase& c : realCases) {
        RealNumber n = parseRealNumber(c.token);
        EXPECT_EQ(n.ok, c.ok) << c.token;
        EXPECT_EQ(n.value, c.value) << c.token;
    }
}

// Tokens of up to 64 bytes: digits that would overflow 10^|k| on their own
// still give the value in range, in both directions.
TEST(RealNumberGrammar, LongTokensNearTheEndsOfTheRange) {
    const std::string zeros(50, '0');
    // 1 followed by 50 zeros, times 10^4880: about 1e4930.
    RealNumber big = parseRealNumber("1" + zeros + "e4880");
    ASSERT_TRUE(big.ok);
    // The division stays in extended precision because 1e4930 is far beyond double; only the
    // quotient, near 1, is narrowed.
    EXPECT_NEAR(static_cast<double>(big.value / 1e4930L), 1.0, 1e-15);

    // 0.000...1 with 50 zeros, times 10^4940: about 1e4889.
    RealNumber shifted = parseRealNumber("0." + zeros + "1e4940");
    ASSERT_TRUE(shifted.ok);
    EXPECT_NEAR(static_cast<double>(shifted.value / 1e4889L), 1.0, 1e-15);

    // 10^|k| alone leaves the range (k = -4998 - 60), the quotient does not.
    const std::string digits(60, '9');
    RealNumber tiny = parseRealNumber(digits + "e-4998");
    ASSERT_TRUE(tiny.ok);
    EXPECT_GT(tiny.value, 0.0L);
    // Near 1e-4938 the value is subnormal and neighbours lie about 3.6e-4951 apart, roughly 4e-13
    // of it, hence the wider tolerance.
    EXPECT_NEAR(static_cast<double>(tiny.value / 1e-4938L), 1.0, 1e-12);

    // Sixty nines are almost 1e60, so the product is about 1e4933, past the largest finite value,
    // though 4873 alone is an acceptable exponent.
    RealNumber tooBig = parseRealNumber(digits + "e4873");
    EXPECT_FALSE(tooBig.ok);
    EXPECT_EQ(tooBig.value, 0.0L);

    RealNumber negative = parseRealNumber("-" + digits + "e4873");
    EXPECT_FALSE(negative.ok);
}

// The second value catches accumulation in double: 2^63 + 1 needs all 64 mantissa bits, while 2^64
// would come out right even with 53.
TEST(RealNumberGrammar, MantissaDigitsAccumulateInExtendedPrecision) {
    // 2^64 + 1 is not representable: rounding to nearest gives 2^64.
    RealNumber n = parseRealNumber("18446744073709551617");
    ASSERT_TRUE(n.ok);
    EXPECT_EQ(n.value, 18446744073709551616.0L);
    // 2^63 + 1 still is.
    EXPECT_EQ(parseRealNumber("9223372036854775809").value, 9223372036854775809.0L);
}

}  // namespace
}  // namespace kadlemor::numbers
