#include "console/NumberReading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../../fuzz/X87Reference.h"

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

// An expected real by its two x87 fields: sign and biased exponent, then the
// significand with its integer bit.
struct RealCase {
    const char* token;
    bool ok;
    std::uint16_t signAndExponent;
    std::uint64_t significand;
};

::testing::AssertionResult reads(const RealNumber& n, const RealCase& c) {
    if (n.ok == c.ok && n.value.signAndExponent() == c.signAndExponent && n.value.significand() == c.significand) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hex << "got " << n.ok << ' ' << n.value.signAndExponent() << ' '
                                         << n.value.significand() << ", expected " << c.ok << ' '
                                         << c.signAndExponent << ' ' << c.significand;
}

const RealCase realCases[] = {
    {"0.5", true, 0x3FFE, 0x8000000000000000},
    {".5", true, 0x3FFE, 0x8000000000000000},
    {"5.", true, 0x4001, 0xA000000000000000},
    {".", true, 0x0000, 0},
    {"+.", true, 0x0000, 0},
    {"-.5", true, 0xBFFE, 0x8000000000000000},
    {"-0", true, 0x8000, 0},
    {"1e3", true, 0x4008, 0xFA00000000000000},
    {"1E-2", true, 0x3FF8, 0xA3D70A3D70A3D70A},
    {"2e$A", true, 0x4021, 0x9502F90000000000},
    {"+1.5E+2", true, 0x4006, 0x9600000000000000},
    {"12.25e-$1", true, 0x3FFF, 0x9CCCCCCCCCCCCCCD},
    {"1e$FFFFFFFF", true, 0x3FFB, 0xCCCCCCCCCCCCCCCD},
    {"007.500", true, 0x4001, 0xF000000000000000},
    {"0.1", true, 0x3FFB, 0xCCCCCCCCCCCCCCCD},
    // The edges of the graphics memory: a tenfold of 65535 and of the
    // signed 32-bit ends, and 2^127 and 2^-128, the six-byte real's ends.
    {"6553.5", true, 0x400B, 0xCCCC000000000000},
    {"-0.25", true, 0xBFFD, 0x8000000000000000},
    {"214748364.7", true, 0x401A, 0xCCCCCCCB33333333},
    {"214748364.8", true, 0x401A, 0xCCCCCCCCCCCCCCCD},
    {"-214748364.9", true, 0xC01A, 0xCCCCCCCE66666666},
    {"1.7014118346046923173e38", true, 0x407E, 0x8000000000000000},
    {"1.7014118346046922e38", true, 0x407D, 0xFFFFFFFFFFFFFB08},
    {"2.9387358770557187699e-39", true, 0x3F7F, 0x8000000000000000},
    {"2.938735877055718e-39", true, 0x3F7E, 0xFFFFFFFFFFFFED1F},
    // Digit by digit: 2^64 + 1 and 2^64 + 3 are ties that go to the even
    // significand; 2^65 + 3 is rounded twice on the way.
    {"9223372036854775809", true, 0x403E, 0x8000000000000001},
    {"18446744073709551617", true, 0x403F, 0x8000000000000000},
    {"18446744073709551619", true, 0x403F, 0x8000000000000002},
    {"18446744073709551621", true, 0x403F, 0x8000000000000002},
    {"36893488147419103235", true, 0x4040, 0x8000000000000001},
    {"12345678901234567890123", true, 0x4048, 0xA750AD939D9C5091},
    {"1.8446744073709551617", true, 0x3FFF, 0xEC1E4A7DB69561A5},
    // The top of the range: the largest value, reached also from above.
    {"1e4932", true, 0x7FFE, 0xD72CB2A95C7EF6CD},
    {"1.18973149535723176502e4932", true, 0x7FFE, 0xFFFFFFFFFFFFFFFD},
    {"1.18973149535723176509e4932", true, 0x7FFE, 0xFFFFFFFFFFFFFFFF},
    // The bottom: subnormals down to the smallest, then 0.
    {"3.36210314311209350626e-4932", true, 0x0001, 0x8000000000000000},
    {"1e-4932", true, 0x0000, 0x261247C8F29357F0},
    {"1e-4940", true, 0x0000, 0x0000000663278E62},
    {"3.6451995318824746025e-4951", true, 0x0000, 1},
    {"1.8225997659412373013e-4951", true, 0x0000, 1},
    {"1.8225997659412373012e-4951", true, 0x0000, 0},
    {"1e-4998", true, 0x0000, 0},   // underflows without failing
    {"0e4998", true, 0x0000, 0},    // zero times a power beyond the range
    {"0.0000000000e4998", true, 0x0000, 0},
    {"1e4933", false, 0, 0},
    {"1e4999", false, 0, 0},
    {"1e-99999", false, 0, 0},
    {"1e$1387", false, 0, 0},       // 4999
    {"0,5", false, 0, 0},
    {"1e", false, 0, 0},
    {"1e+", false, 0, 0},
    {"1e1.5", false, 0, 0},
    {"e5", false, 0, 0},
    {".e5", true, 0, 0},
    {"1.2.3", false, 0, 0},
    {"-", false, 0, 0},
    {"+", false, 0, 0},
    {"--1", false, 0, 0},
    {"1x", false, 0, 0},
    {"$10", false, 0, 0},
    {"1ee3", false, 0, 0},
    {"", false, 0, 0},
};

TEST(RealNumberGrammar, AcceptsExactlyTheGrammarAndRange) {
    for (const RealCase& c : realCases) {
        EXPECT_TRUE(reads(parseRealNumber(c.token), c)) << c.token;
    }
}

// Long tokens: digits that would overflow 10^|k| on their own still give the
// value in range, in both directions, and a thousand digits are no more
// than many.
TEST(RealNumberGrammar, LongTokensNearTheEndsOfTheRange) {
    const std::string zeros(50, '0');
    const std::string nines(60, '9');
    const std::string thousandNines(1000, '9');
    const struct {
        std::string token;
        RealCase expected;
    } cases[] = {
        // about 1e4930
        {"1" + zeros + "e4880", {"", true, 0x7FF8, 0x89B634E7456FFA1E}},
        // about 1e4889
        {"0." + zeros + "1e4940", {"", true, 0x7F6F, 0xEFED7D9866183364}},
        // 10^|k| alone leaves the range (k = -4998 - 60), the quotient does not
        {nines + "e-4998", {"", true, 0x0000, 0x0000027EBB739E53}},
        {nines + "e4873", {"", false, 0, 0}},
        {"-" + nines + "e4873", {"", false, 0, 0}},
        {thousandNines, {"", true, 0x4CF8, 0xF38DB1F9DD3DAC01}},
        {"0." + std::string(999, '0') + "1", {"", true, 0x3305, 0x868A9188A89E1467}},
        {thousandNines + "e-4998", {"", true, 0x0C1D, 0xF4200481DBC788F8}},
        {"0." + thousandNines + "e-4000", {"", true, 0x0C17, 0x9C3D73864F3805BE}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(reads(parseRealNumber(c.token), c.expected)) << c.token.substr(0, 70);
    }
}

#ifdef KADLEMOR_X87_REFERENCE

// The read done with the x87's own arithmetic and the C library's powers of
// ten, against the integer one: it must give the same bits everywhere.
::testing::AssertionResult agreesWithTheHardware(const std::string& token) {
    const RealNumber software = parseRealNumber(token);
    const x87::Reading hardware = x87::parseReal(token);
    const ExtendedReal expected = x87::fromHardware(hardware.value);
    if (software.ok == hardware.ok && software.value == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hex << token.substr(0, 80) << ": " << software.ok << ' '
                                         << software.value.signAndExponent() << ' ' << software.value.significand()
                                         << ", the x87 " << hardware.ok << ' ' << expected.signAndExponent() << ' '
                                         << expected.significand();
}

TEST(RealNumberOnX87, AgreesWithTheHardwareOnHardCases) {
    std::vector<std::string> tokens;
    for (const RealCase& c : realCases) {
        tokens.emplace_back(c.token);
    }
    // Every power of ten the grammar allows.
    for (int n = -4998; n <= 4998; ++n) {
        tokens.push_back("1e" + std::to_string(n));
    }
    // Whole numbers around 2^64, 2^65 and 2^66, where digit by digit the
    // sums are ties or just beside them.
    for (const char* base : {"18446744073709551", "36893488147419103", "73786976294838206"}) {
        for (int tail = 600; tail < 640; ++tail) {
            tokens.push_back(base + std::to_string(tail));
        }
    }
    // The ends of the range, with every last digit.
    for (const char* head : {"1.1897314953572317650", "3.3621031431120935062", "3.6451995318824746025",
                             "1.8225997659412373012", "1.7014118346046923173", "2.9387358770557187699"}) {
        for (char last = '0'; last <= '9'; ++last) {
            for (const char* tail : {"e4932", "e-4932", "e-4951", "e38", "e-39"}) {
                tokens.push_back(std::string(head) + last + tail);
            }
        }
    }
    // Long tokens with exponents at the limits.
    const std::string thousand = "31415926535897932384626433832795028841971" + std::string(959, '7');
    for (const char* exponent : {"", "e4998", "e-4998", "e-3932", "e3932", "e-5000"}) {
        tokens.push_back(thousand + exponent);
        tokens.push_back("0." + thousand + exponent);
        tokens.push_back(std::string(1000, '0') + "1" + exponent);
        tokens.push_back("." + std::string(1000, '0') + "1" + exponent);
    }
    for (const std::string& token : tokens) {
        EXPECT_TRUE(agreesWithTheHardware(token));
    }
}

#endif

}  // namespace
}  // namespace kadlemor::numbers
