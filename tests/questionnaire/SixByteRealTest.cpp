/*
 * Checks the conversion between ExtendedReal and the six-byte SixByteReal, and the graphics points
 * that ScoreSheet derives through it. Values are built exactly from a significand and a power of
 * two, or parsed from text as typed. The first tests cover rounding, limits and the byte form. The
 * later ones follow an amount of MB through its 40-bit form, its tenfold and the rounding to an
 * integer, including amounts that setGraphicsMb refuses.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/NumberReading.h"
#include "questionnaire/ScoreSheet.h"
#include "questionnaire/SixByteReal.h"

namespace kadlemor {
namespace {

// significand * 2^exponent, exact for the values here.
ExtendedReal binary(std::uint64_t significand, int exponent) {
    return ExtendedReal::fromBinary(false, significand, exponent);
}
ExtendedReal pow2(int exponent) { return binary(1, exponent); }
// A value as the keyboard gives it.
ExtendedReal typed(const char* text) {
    // EXPECT is used because ASSERT needs a function returning void. A failed parse is thus
    // reported, but the value is still returned.
    const numbers::RealNumber n = numbers::parseRealNumber(text);
    EXPECT_TRUE(n.ok) << text;
    return n.value;
}

using Bytes = std::array<std::uint8_t, 6>;

// The exponent is held with 129 standing for 2^0, so 2^-128 has 1, and 0 marks the value zero. The
// fraction has 39 bits and leaves out the leading one: for 1.5 it is 1 << 38.
struct ConversionCase {
    const char* name;
    ExtendedReal value;
    bool negative;
    std::uint8_t exponent;
    std::uint64_t fraction;
};

// The first dropped bit alone decides the rounding. For 2^40 + 1 that bit is one, so the fraction
// becomes 1. Rounding 2^41 - 1 carries through every bit and raises the exponent to 130. Smallness
// is judged before rounding: the value just below 2^-128 would round up to it, yet becomes zero.
TEST(SixByteReal, ConvertsWithFortyBitsRoundingAHalfAwayFromZero) {
    const ConversionCase cases[] = {
        {"one", pow2(0), false, 129, 0},
        {"minus one and a half", -binary(3, -1), true, 129, std::uint64_t{1} << 38},
        {"smallest", pow2(-128), false, 1, 0},
        {"largest", binary((std::uint64_t{1} << 40) - 1, 87), false, 255, SixByteReal::fractionMask},
        {"first dropped bit one rounds up", binary((std::uint64_t{1} << 40) + 1, -40), false, 129, 1},
        {"negative half rounds away", -binary((std::uint64_t{1} << 40) + 1, -40), true, 129, 1},
        {"whatever follows the dropped one", binary((std::uint64_t{1} << 63) + (std::uint64_t{1} << 23) + 1, -63),
         false, 129, 1},
        {"first dropped bit zero rounds down", binary((std::uint64_t{1} << 63) + (std::uint64_t{3} << 21) + 1, -63),
         false, 129, 0},
        {"carry into the exponent", binary((std::uint64_t{1} << 41) - 1, -40), false, 130, 0},
        {"below the smallest is zero", pow2(-129), false, 0, 0},
        {"just below the smallest is zero", binary((std::uint64_t{1} << 60) - 1, -188), false, 0, 0},
        {"negative tiny is positive zero", -pow2(-200), false, 0, 0},
        {"negative zero is positive zero", -ExtendedReal{}, false, 0, 0},
        {"a subnormal extended is zero", ExtendedReal::fromBinary(false, 1, -16445), false, 0, 0},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SixByteReal> held = SixByteReal::fromExtended(c.value);
        // Must stop the test on failure, since the lines below dereference the optional.
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(held->negative(), c.negative);
        EXPECT_EQ(held->exponent(), c.exponent);
        EXPECT_EQ(held->fraction(), c.fraction);
    }
}

// The upper limit is judged after rounding: (2^41 - 1) * 2^86 lies below 2^127, but its 40-bit
// form would be 2^127 itself, so there is no result.
TEST(SixByteReal, CannotHoldTwoToThe127OrMore) {
    for (ExtendedReal value : {pow2(127), -pow2(127), binary((std::uint64_t{1} << 41) - 1, 86), pow2(1000),
                               ExtendedReal::infinity(), ExtendedReal::infinity(true)}) {
        SCOPED_TRACE(value.signAndExponent());
        EXPECT_FALSE(SixByteReal::fromExtended(value).has_value());
    }
}

// Going back to ExtendedReal loses nothing, since 40 significant bits fit in it. Any difference
// comes from the first conversion: 0.05 has no finite binary form and returns as its nearest
// 40-bit neighbour.
TEST(SixByteReal, ConvertsBackExactlyAndKeepsItsSixByteForm) {
    struct {
        ExtendedReal value;
        ExtendedReal back;  // the same 40-bit value, at most half a unit away
    } const cases[] = {
        {ExtendedReal{}, ExtendedReal{}},
        {pow2(0), pow2(0)},
        {-binary(3, -1), -binary(3, -1)},
        {typed("0.05"), binary(0xCCCCCCCCCD, -44)},
        {typed("-6553.5"), -binary(13107, -1)},
        {pow2(-128), pow2(-128)},
        {binary((std::uint64_t{1} << 40) - 1, 87), binary((std::uint64_t{1} << 40) - 1, 87)},
        {-binary((std::uint64_t{1} << 39) + 1, -39), -binary((std::uint64_t{1} << 39) + 1, -39)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.signAndExponent());
        const SixByteReal held = *SixByteReal::fromExtended(c.value);
        EXPECT_EQ(held.toExtended(), c.back);
        // A value that already has 40 bits must survive a second conversion unchanged.
        EXPECT_EQ(SixByteReal::fromExtended(held.toExtended()), held);
        EXPECT_EQ(SixByteReal::fromBytes(held.bytes()), held);
    }
    // These checks pin the layout. The exponent comes first, 129 being 0x81, then the fraction
    // with its low byte first. The last byte carries the sign in its top bit, so -1.5 ends in 0x80
    // + 0x40 = 0xC0.
    EXPECT_EQ(SixByteReal::fromExtended(pow2(0))->bytes(), (Bytes{0x81, 0, 0, 0, 0, 0}));
    EXPECT_EQ(SixByteReal::fromExtended(-binary(3, -1))->bytes(), (Bytes{0x81, 0, 0, 0, 0, 0xC0}));
    EXPECT_EQ(SixByteReal::fromExtended(binary((std::uint64_t{1} << 39) + 1, -39))->bytes(),
              (Bytes{0x81, 1, 0, 0, 0, 0}));
    EXPECT_EQ(SixByteReal::fromExtended(ExtendedReal{})->bytes(), (Bytes{}));
    EXPECT_EQ(SixByteReal::fromBytes(Bytes{0x82, 0, 0, 0, 0, 0x80}).toExtended(), -pow2(1));
}

// The graphics points as the total shows them: their 16 bits, signed.
std::int16_t graphicsScore(ScoreSheet& sheet) {
    // Expects a new sheet with just the graphics amount set, so that the other parts of the
    // formula add nothing to the total.
    sheet.addFormulaPart();
    return sheet.total();
}

struct GraphicsCase {
    const char* mb;
    std::int16_t score;
    Bytes held;
};

// There are two roundings: the tenfold is cut to 40 bits, then taken to an integer with halves
// going to the even side. 0.35 is held slightly low, but its tenfold comes back to 3.5 in 40 bits
// and so gives 4. The score shows the integer's low 16 bits as signed: 65535 reads as -1, and
// -2147483648 as 0.
TEST(GraphicsPoints, TenfoldIsRoundedHalfToEvenAfterFortyBits) {
    const GraphicsCase cases[] = {
        {"0", 0, {}},
        // 2.5 goes to the even 2
        {"0.25", 2, {0x7F, 0, 0, 0, 0, 0}},
        // 7.5 to 8
        {"0.75", 8, {0x80, 0, 0, 0, 0, 0x40}},
        // a little above 0.05, but the tenfold cut back to 40 bits is exactly 0.5
        {"0.05", 0, {0x7C, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
        {"0.35", 4, {0x7F, 0x33, 0x33, 0x33, 0x33, 0x33}},
        {"0.45", 4, {0x7F, 0x66, 0x66, 0x66, 0x66, 0x66}},
        {"0.5", 5, {0x80, 0, 0, 0, 0, 0}},
        {"4.0", 40, {0x83, 0, 0, 0, 0, 0}},
        {"6553.5", -1, {0x8D, 0, 0, 0, 0xCC, 0x4C}},
        {"-0.25", -2, {0x7F, 0, 0, 0, 0, 0x80}},
        // tenfold 2147483647, the largest int32
        {"214748364.7", -1, {0x9C, 0x33, 0xCB, 0xCC, 0xCC, 0x4C}},
        // tenfold -2147483648, the smallest
        {"-214748364.8", 0, {0x9C, 0xCD, 0xCC, 0xCC, 0xCC, 0xCC}},
        // held as zero
        {"1e-39", 0, {}},
    };
    for (const GraphicsCase& c : cases) {
        SCOPED_TRACE(c.mb);
        // The held bytes are checked apart from the score, which shows whether a wrong result
        // arises in the conversion or in the multiplication.
        EXPECT_EQ(SixByteReal::fromExtended(typed(c.mb))->bytes(), c.held);
        ScoreSheet sheet;
        ASSERT_TRUE(sheet.setGraphicsMb(typed(c.mb)));
        EXPECT_EQ(graphicsScore(sheet), c.score);
    }
}

TEST(GraphicsPoints, AnAnswerThatCannotBeScoredChangesNothing) {
    // An amount can fail at three points: it does not fit in 40-bit form, its tenfold does not, or
    // the rounded tenfold lies outside int32.
    const ExtendedReal refused[] = {
        pow2(127),                                 // the value cannot be held
        binary((std::uint64_t{1} << 40) - 1, 87),  // the value can, its tenfold not
        -pow2(124),                                // tenfold 1.25 * 2^127
        pow2(123),                                 // tenfold holdable, far outside int32
        typed("214748364.8"),                      // tenfold 2147483648
        typed("-214748364.9"),                     // tenfold -2147483649
        typed("1.7014118346046923173e38"),         // 2^127 typed
        ExtendedReal::infinity(),
    };
    for (ExtendedReal mb : refused) {
        SCOPED_TRACE(mb.signAndExponent());
        ScoreSheet sheet;
        // Stores 0.5 MB first, worth 5 points. The final total of 5 then proves that the refused
        // call left the earlier amount in place.
        ASSERT_TRUE(sheet.setGraphicsMb(pow2(-1)));
        EXPECT_FALSE(sheet.setGraphicsMb(mb));
        EXPECT_EQ(graphicsScore(sheet), 5);
    }
}

}  // namespace
}  // namespace kadlemor
