/*
 * Checks ExtendedReal, an 80-bit x87-style floating-point number held as integers, against exact
 * bit patterns. Expected values are written as raw fields; make turns fields into a number through
 * fromBinary, and hasFields compares a result with them bit by bit. The tables cover building,
 * multiplying, dividing and timesTenPlus at ties, overflow and underflow. Where
 * KADLEMOR_X87_REFERENCE is defined, the same operations are also compared with long double
 * arithmetic over every pair of a set of edge operands.
 */
#include "console/ExtendedReal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../../fuzz/X87Reference.h"

namespace kadlemor {
namespace {

// An x87 value by its two fields: sign and biased exponent, significand.
struct Fields {
    std::uint16_t signAndExponent;
    std::uint64_t significand;
};

// Goes through fromBinary, so the operands of the tables depend on its rounding and range handling
// being right.
ExtendedReal make(Fields f) {
    const bool negative = (f.signAndExponent & 0x8000U) != 0;
    const int biased = f.signAndExponent & 0x7FFF;
    // The significand is taken as a whole number, hence the extra 63: one has biased exponent
    // 16383, giving 2^63 * 2^-63. Biased exponent 0 counts as 1, because subnormals share the
    // scale of the smallest normals: significand 1 becomes 2^-16445.
    return ExtendedReal::fromBinary(negative, f.significand, (biased == 0 ? 1 : biased) - 16383 - 63);
}

::testing::AssertionResult hasFields(const ExtendedReal& value, Fields expected) {
    // Comparing the raw fields tells minus zero (0x8000, 0) from zero, which a comparison by value
    // might not.
    if (value.signAndExponent() == expected.signAndExponent && value.significand() == expected.significand) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hex << "got " << value.signAndExponent() << ' ' << value.significand()
                                         << ", expected " << expected.signAndExponent << ' ' << expected.significand;
}

// The x87 stores the leading one of the significand explicitly, so bit 63 is set in each normal
// value here and clear in the subnormal and in zero.
constexpr Fields one{0x3FFF, 0x8000000000000000U};
constexpr Fields three{0x4000, 0xC000000000000000U};
constexpr Fields largest{0x7FFE, 0xFFFFFFFFFFFFFFFFU};
constexpr Fields smallestNormal{0x0001, 0x8000000000000000U};
constexpr Fields smallestSubnormal{0x0000, 0x0000000000000001U};
// Given to make, this is 2^63 * 2^16321 = 2^16384, one step past the range, so it becomes infinity
// by overflow.
constexpr Fields infinity{0x7FFF, 0x8000000000000000U};
constexpr Fields zero{0x0000, 0};

// Checked by the compiler: the type is usable in constant expressions.
static_assert(ExtendedReal::fromWhole(3) * ExtendedReal::fromWhole(7) == ExtendedReal::fromWhole(21));
// A quarter is 2^-2, and 16383 - 2 is 0x3FFD.
static_assert((ExtendedReal::fromWhole(1) / ExtendedReal::fromWhole(4)).signAndExponent() == 0x3FFD);
static_assert(ExtendedReal::fromWhole(12).timesTenPlus(3) == ExtendedReal::fromWhole(123));
static_assert(ExtendedReal{}.isZero() && !ExtendedReal{}.negative());

// The value to build is (high * 2^64 + low) * 2^exponent, with the sign apart; the 128 bits let a
// case place bits below the 64 that are kept.
struct BuildCase {
    const char* name;
    bool negative;
    std::uint64_t high;
    std::uint64_t low;
    std::int32_t exponent;
    Fields expected;
};

// From 2^64 on the unit is 2, so 2^64 + 3 lies halfway between significands ending in 1 and 2 and
// goes to the even 2. Among subnormals the unit stays 2^-16445: 5 * 2^-16446 is two and a half
// units and becomes 2.
TEST(ExtendedReal, RoundsToNearestWithTiesToEven) {
    const BuildCase cases[] = {
        {"one", false, 0, 1, 0, one},
        {"minus ten", true, 0, 10, 0, {0xC002, 0xA000000000000000U}},
        {"2^64 + 1 is a tie: to even, down", false, 1, 1, 0, {0x403F, 0x8000000000000000U}},
        {"2^64 + 3 is a tie: to even, up", false, 1, 3, 0, {0x403F, 0x8000000000000002U}},
        {"just above the tie rounds up", false, 2, 3, -1, {0x403F, 0x8000000000000001U}},
        {"all ones carry into the exponent", false, 1, 0xFFFFFFFFFFFFFFFFU, 0, {0x4040, 0x8000000000000000U}},
        {"largest", false, 0, 0xFFFFFFFFFFFFFFFFU, 16384 - 64, largest},
        {"a half unit above the largest overflows", false, 1, 0xFFFFFFFFFFFFFFFFU, 16383 - 64, infinity},
        {"just below that stays", false, 0xFFFFFFFFFFFFFFFFU, 0x7FFFFFFFFFFFFFFFU, 16384 - 128, largest},
        {"2^16384 overflows", false, 0, 1, 16384, infinity},
        {"smallest normal", false, 0, 1, -16382, smallestNormal},
        {"smallest subnormal", false, 0, 1, -16445, smallestSubnormal},
        {"three halves of it round to even: two", false, 0, 3, -16446, {0x0000, 2}},
        {"five halves of it round to even: two", false, 0, 5, -16446, {0x0000, 2}},
        {"half of it is a tie with zero", true, 0, 1, -16446, {0x8000, 0}},
        {"a little more than half of it", false, 1, 1, -16510, smallestSubnormal},
        {"a subnormal rounds up into the normal range", false, 0, 0xFFFFFFFFFFFFFFFFU, -16446, smallestNormal},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(hasFields(ExtendedReal::fromBinary(c.negative, c.high, c.low, c.exponent), c.expected));
    }
}

// One pair of operands serves both operations: product is a * b, quotient is a / b.
struct OperationCase {
    const char* name;
    Fields a;
    Fields b;
    Fields product;
    Fields quotient;
};

TEST(ExtendedReal, MultipliesAndDividesLikeTheX87) {
    // Biased exponent 0x403E makes the scale 2^0, so the significand is the number itself.
    const Fields allOnes{0x403E, 0xFFFFFFFFFFFFFFFFU};  // 2^64 - 1
    const Fields twoTo63Plus1{0x403E, 0x8000000000000001U};
    const OperationCase cases[] = {
        {"one by three", one, three, three, {0x3FFD, 0xAAAAAAAAAAAAAAABU}},
        {"the widest product rounds", allOnes, allOnes, {0x407E, 0xFFFFFFFFFFFFFFFEU}, one},
        {"a product that is a tie", twoTo63Plus1, twoTo63Plus1, {0x407D, 0x8000000000000002U}, one},
        {"beyond the range", largest, {0x3FFF, 0xC000000000000000U}, infinity, {0x7FFE, 0xAAAAAAAAAAAAAAAAU}},
        {"into the subnormals", smallestNormal, three, {0x0002, 0xC000000000000000U}, {0x0000, 0x2AAAAAAAAAAAAAABU}},
        {"the smallest, halved and times 1.5", smallestSubnormal, {0x3FFF, 0xC000000000000000U}, {0x0000, 2},
         {0x0000, 1}},
        {"one by the largest", one, largest, largest, {0x0000, 0x2000000000000000U}},
        {"signs", {0xBFFF, 0x8000000000000000U}, three, {0xC000, 0xC000000000000000U}, {0xBFFD, 0xAAAAAAAAAAAAAAABU}},
        {"zero", zero, three, zero, zero},
        {"by infinity", three, infinity, infinity, zero},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(hasFields(make(c.a) * make(c.b), c.product));
        EXPECT_TRUE(hasFields(make(c.a) / make(c.b), c.quotient));
    }
    // A finite value divided by zero gives infinity.
    EXPECT_TRUE(hasFields(make(three) / ExtendedReal{}, infinity));
    EXPECT_TRUE(hasFields(-make(three), {0xC000, 0xC000000000000000U}));
}

TEST(ExtendedReal, TimesTenPlusRoundsTheProductAndTheSum) {
    // 1844674407370955161 * 10 = 2^64 - 6 is exact; + 7 gives 2^64 + 1, a
    // tie that goes down to the even 2^64.
    const ExtendedReal head = ExtendedReal::fromWhole(1844674407370955161U);
    EXPECT_TRUE(hasFields(head.timesTenPlus(7), {0x403F, 0x8000000000000000U}));
    // 2^64 + 3 is again a tie, this time going up to the even significand.
    EXPECT_TRUE(hasFields(head.timesTenPlus(9), {0x403F, 0x8000000000000002U}));
    // 2^64 * 10 has a unit of 16: 8 more is a tie that stays even, 9 more
    // goes up.
    const ExtendedReal twoTo64 = ExtendedReal::fromBinary(false, 1, 64);
    EXPECT_TRUE(hasFields(twoTo64.timesTenPlus(8), {0x4042, 0xA000000000000000U}));
    EXPECT_TRUE(hasFields(twoTo64.timesTenPlus(9), {0x4042, 0xA000000000000001U}));
    // A large value: the digit lies wholly below the rounding bit.
    const ExtendedReal big = ExtendedReal::fromBinary(false, 1, 200);
    // The unit of 10 * 2^200 is 2^140, so adding 9 changes nothing.
    EXPECT_EQ(big.timesTenPlus(9), big * ExtendedReal::fromWhole(10));
    EXPECT_EQ(ExtendedReal{}.timesTenPlus(0), ExtendedReal{});
    // The product alone already overflows, and adding the digit leaves infinity as it is.
    EXPECT_TRUE(hasFields(make(largest).timesTenPlus(1), infinity));
}

#ifdef KADLEMOR_X87_REFERENCE

// Edge significands at edge exponents, every pair multiplied and divided
// both in integers and on the x87.
TEST(ExtendedRealOnX87, AgreesWithTheHardwareOnEdgeOperands) {
    const std::uint64_t significands[] = {0x8000000000000000U, 0x8000000000000001U, 0xFFFFFFFFFFFFFFFFU,
                                          0xAAAAAAAAAAAAAAABU, 0xC000000000000000U, 0xCCCCCCCCCCCCCCCDU,
                                          0x9E3779B97F4A7C15U, 1, 3, 0x00000000FFFFFFFFU};
    // Some exponents are chosen for their sums: with significands of 1, -8223 and -8222 multiply
    // to 2^-16445, the smallest subnormal, while -8223 twice gives half of it, a tie with zero.
    const std::int32_t exponents[] = {-16445, -16444, -16382 - 63, -16382, -8223, -8222, -100, -64, -63, 0,
                                      1, 63, 64, 8160, 8161, 16320, 16383 - 63};
    std::vector<ExtendedReal> values;
    for (std::uint64_t s : significands) {
        for (std::int32_t e : exponents) {
            values.push_back(ExtendedReal::fromBinary(false, s, e));
            values.push_back(ExtendedReal::fromBinary(true, s, e));
        }
    }
    // Zero is added once, by hand, since no pair above rounds to it. All operands are finite, so
    // no product is infinity times zero.
    values.push_back(ExtendedReal{});
    for (const ExtendedReal& a : values) {
        for (const ExtendedReal& b : values) {
            const long double x = x87::toHardware(a);
            const long double y = x87::toHardware(b);
            ASSERT_EQ(x87::fromHardware(x * y), a * b) << std::hexfloat << x << " * " << y;
            // Zero divisors are left out, which also keeps zero by zero, a NaN, from arising.
            if (!b.isZero()) {
                ASSERT_EQ(x87::fromHardware(x / y), a / b) << std::hexfloat << x << " / " << y;
            }
        }
        // Only values without a sign are compared here, so this loop says nothing about
        // timesTenPlus on negative ones.
        if (!a.negative()) {
            for (std::uint8_t digit = 0; digit <= 9; ++digit) {
                const long double x = x87::toHardware(a);
                // The hardware rounds after the multiplication and again after the addition.
                // timesTenPlus has to round twice as well; a single rounding of the exact sum
                // could differ in the last bit.
                ASSERT_EQ(x87::fromHardware(x * 10.0L + digit), a.timesTenPlus(digit)) << std::hexfloat << x;
            }
        }
    }
}

#endif

}  // namespace
}  // namespace kadlemor
