/*
 * Pins down the six-byte floating-point format and the graphics score built on it. A value passes
 * through fromExtended, which rounds to forty significant bits or refuses with an empty optional,
 * and comes back through toExtended or as raw bytes. The score takes the same road twice: the
 * megabytes are held in this format, their tenfold is rounded into it again, and that result is
 * rounded to an integer whose low 16 bits are the points. The expected values depend on both
 * roundings happening in that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "questionnaire/ScoreSheet.h"
#include "questionnaire/SixByteReal.h"

namespace kadlemor {
namespace {

// Scaling by a power of two is exact, so the cases can place single bits. Sums such as 1 + 2^-40 +
// 2^-63 need an ExtendedReal with at least 64 significant bits.
ExtendedReal pow2(int exponent) { return std::ldexp(1.0L, exponent); }

using Bytes = std::array<std::uint8_t, 6>;

// The fields describe (1 + fraction / 2^39) * 2^(exponent - 129), with the sign apart; exponent 0
// stands for zero. For -1.5 that gives exponent 129 and fraction 2^38.
struct ConversionCase {
    const char* name;
    ExtendedReal value;
    bool negative;
    std::uint8_t exponent;
    std::uint64_t fraction;
};

// The unit of the fraction at 1.0 is 2^-39, so 1 + 2^-40 is exactly half a unit and goes up to
// fraction 1. The range check at the bottom comes before rounding: a value just under 2^-128
// becomes zero although rounding would lift it to 2^-128.
TEST(SixByteReal, ConvertsWithFortyBitsRoundingAHalfAwayFromZero) {
    const ConversionCase cases[] = {
        {"one", 1.0L, false, 129, 0},
        {"minus one and a half", -1.5L, true, 129, std::uint64_t{1} << 38},
        {"smallest", pow2(-128), false, 1, 0},
        {"largest", (2.0L - pow2(-39)) * pow2(126), false, 255, SixByteReal::fractionMask},
        {"first dropped bit one rounds up", 1.0L + pow2(-40), false, 129, 1},
        {"negative half rounds away", -(1.0L + pow2(-40)), true, 129, 1},
        {"whatever follows the dropped one", 1.0L + pow2(-40) + pow2(-63), false, 129, 1},
        {"first dropped bit zero rounds down", 1.0L + pow2(-41) + pow2(-42) + pow2(-63), false, 129, 0},
        {"carry into the exponent", 2.0L - pow2(-40), false, 130, 0},
        {"below the smallest is zero", pow2(-129), false, 0, 0},
        {"just below the smallest is zero", pow2(-128) * (1.0L - pow2(-60)), false, 0, 0},
        {"negative tiny is positive zero", -pow2(-200), false, 0, 0},
        {"negative zero is positive zero", -0.0L, false, 0, 0},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SixByteReal> held = SixByteReal::fromExtended(c.value);
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(held->negative(), c.negative);
        EXPECT_EQ(held->exponent(), c.exponent);
        EXPECT_EQ(held->fraction(), c.fraction);
    }
}

// (2 - 2^-40) * 2^126 is still below 2^127, but its rounding carries up to 2^127, so the upper
// limit has to be checked after rounding.
TEST(SixByteReal, CannotHoldTwoToThe127OrMore) {
    for (ExtendedReal value : {pow2(127), -pow2(127), (2.0L - pow2(-40)) * pow2(126), pow2(1000),
                               std::numeric_limits<ExtendedReal>::infinity(),
                               std::numeric_limits<ExtendedReal>::quiet_NaN()}) {
        SCOPED_TRACE(static_cast<double>(value));
        EXPECT_FALSE(SixByteReal::fromExtended(value).has_value());
    }
}

TEST(SixByteReal, ConvertsBackExactlyAndKeepsItsSixByteForm) {
    for (ExtendedReal value : {0.0L, 1.0L, -1.5L, 0.05L, -6553.5L, pow2(-128),
                               (2.0L - pow2(-39)) * pow2(126), -(1.0L + pow2(-39))}) {
        SCOPED_TRACE(static_cast<double>(value));
        const SixByteReal held = *SixByteReal::fromExtended(value);
        const ExtendedReal back = held.toExtended();
        // Back again it is the same 40-bit value, at most half a unit away.
        EXPECT_EQ(SixByteReal::fromExtended(back), held);
        // Half a unit is 2^-40 times the value's leading power of two, hence never more than 2^-40
        // times the value. For zero both sides are zero, which is why the comparison allows
        // equality.
        EXPECT_LE(std::fabs(back - value), std::fabs(value) * pow2(-40));
        EXPECT_EQ(SixByteReal::fromBytes(held.bytes()), held);
    }
    // The exponent byte comes first, then the fraction from its lowest byte up, with the sign in
    // the top bit of the last byte. For -1.5 the fraction's top bit gives 0x40 there and the sign
    // adds 0x80, making 0xC0.
    EXPECT_EQ(SixByteReal::fromExtended(1.0L)->bytes(), (Bytes{0x81, 0, 0, 0, 0, 0}));
    EXPECT_EQ(SixByteReal::fromExtended(-1.5L)->bytes(), (Bytes{0x81, 0, 0, 0, 0, 0xC0}));
    EXPECT_EQ(SixByteReal::fromExtended(1.0L + pow2(-39))->bytes(), (Bytes{0x81, 1, 0, 0, 0, 0}));
    EXPECT_EQ(SixByteReal::fromExtended(0.0L)->bytes(), (Bytes{}));
    EXPECT_EQ(SixByteReal::fromBytes(Bytes{0x82, 0, 0, 0, 0, 0x80}).toExtended(), -2.0L);
}

struct GraphicsCase {
    ExtendedReal mb;
    std::uint16_t points;
    Bytes held;     // graphicsMb
    Bytes tenfold;  // graphicsTenfold
};

// Negative scores wrap like the others: -0.25 gives -2.5, rounds to the even -2 and is stored as
// 65534. At the int32 limits only the low 16 bits remain, so 2147483647 gives 65535 and
// -2147483648 gives 0.
TEST(GraphicsPoints, TenfoldIsRoundedHalfToEvenAfterFortyBits) {
    const GraphicsCase cases[] = {
        {0.0L, 0, {}, {}},
        // 2.5 goes to the even 2
        {0.25L, 2, {0x7F, 0, 0, 0, 0, 0}, {0x82, 0, 0, 0, 0, 0x20}},
        // 7.5 to 8
        {0.75L, 8, {0x80, 0, 0, 0, 0, 0x40}, {0x83, 0, 0, 0, 0, 0x70}},
        // a little above 0.05, but the tenfold cut back to 40 bits is exactly 0.5
        {0.05L, 0, {0x7C, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}, {0x80, 0, 0, 0, 0, 0}},
        {0.35L, 4, {0x7F, 0x33, 0x33, 0x33, 0x33, 0x33}, {0x82, 0, 0, 0, 0, 0x60}},
        {0.45L, 4, {0x7F, 0x66, 0x66, 0x66, 0x66, 0x66}, {0x83, 0, 0, 0, 0, 0x10}},
        {0.5L, 5, {0x80, 0, 0, 0, 0, 0}, {0x83, 0, 0, 0, 0, 0x20}},
        {4.0L, 40, {0x83, 0, 0, 0, 0, 0}, {0x86, 0, 0, 0, 0, 0x20}},
        {6553.5L, 65535, {0x8D, 0, 0, 0, 0xCC, 0x4C}, {0x90, 0, 0, 0, 0xFF, 0x7F}},
        {-0.25L, 65534, {0x7F, 0, 0, 0, 0, 0x80}, {0x82, 0, 0, 0, 0, 0xA0}},
        // tenfold 2147483647, the largest int32
        {214748364.7L, 65535, {0x9C, 0x33, 0xCB, 0xCC, 0xCC, 0x4C}, {0x9F, 0, 0xFE, 0xFF, 0xFF, 0x7F}},
        // tenfold -2147483648, the smallest
        {-214748364.8L, 0, {0x9C, 0xCD, 0xCC, 0xCC, 0xCC, 0xCC}, {0xA0, 0, 0, 0, 0, 0x80}},
        // held as zero
        {pow2(-129), 0, {}, {}},
    };
    for (const GraphicsCase& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.mb));
        ScoreSheet sheet;
        ASSERT_TRUE(sheet.setGraphicsMb(c.mb));
        EXPECT_EQ(sheet.graphicsPoints(), c.points);
        EXPECT_EQ(sheet.graphicsMb().bytes(), c.held);
        EXPECT_EQ(sheet.graphicsTenfold().bytes(), c.tenfold);
    }
    ScoreSheet sheet;
    sheet.setGraphicsMb(0.05L);
    // The held value is slightly too large, so rounding its exact tenfold would give 1 point. The
    // second cut to forty bits makes a true tie of it, and the tie goes to the even 0.
    EXPECT_GT(sheet.graphicsMb().toExtended(), 0.05L);
    EXPECT_EQ(sheet.graphicsTenfold().toExtended(), 0.5L);
}

// The refusals cover three separate limits: holding the value, holding its tenfold, and fitting
// the rounded tenfold into int32. The last two values lie just outside the pair that the scoring
// test accepts.
TEST(GraphicsPoints, AnAnswerThatCannotBeScoredChangesNothing) {
    const ExtendedReal refused[] = {
        pow2(127),                            // the value cannot be held
        (2.0L - pow2(-39)) * pow2(126),       // the value can, its tenfold not
        -pow2(124),                           // tenfold 1.25 * 2^127
        pow2(123),                            // tenfold holdable, far outside int32
        214748364.8L,                         // tenfold 2147483648
        -214748364.9L,                        // tenfold -2147483649
    };
    for (ExtendedReal mb : refused) {
        SCOPED_TRACE(static_cast<double>(mb));
        ScoreSheet sheet;
        // A valid answer goes in first, so that a refused one that overwrote even part of the
        // state would show against 5 points and the saved values.
        ASSERT_TRUE(sheet.setGraphicsMb(0.5L));
        const SixByteReal mbBefore = sheet.graphicsMb();
        const SixByteReal tenfoldBefore = sheet.graphicsTenfold();
        EXPECT_FALSE(sheet.setGraphicsMb(mb));
        EXPECT_EQ(sheet.graphicsPoints(), 5);
        EXPECT_EQ(sheet.graphicsMb(), mbBefore);
        EXPECT_EQ(sheet.graphicsTenfold(), tenfoldBefore);
    }
}

}  // namespace
}  // namespace kadlemor
