/*
 * Checks how a ScoreSheet turns hardware answers into a signed 16-bit total. The setters store the
 * answers, addPoints adds plain points, and addFormulaPart adds processor factor times MHz, four
 * points per MB of RAM, the CD speed and ten times the graphics MB. Tests build a new sheet per
 * case, because the total accumulates.
 */
#include <gtest/gtest.h>

#include <optional>

#include "console/NumberReading.h"
#include "questionnaire/ScoreSheet.h"

namespace kadlemor {
namespace {

struct CpuCase {
    std::uint16_t answer;
    std::int16_t totalAt100Mhz;  // the factor times 100
};

// At 100 MHz, with the other parts left unset and adding nothing, the total is the factor times
// 100. Types 7 to 11 show that the factor is looked up: type 7 counts 5, the same as type 5.
TEST(ScoreSheet, CpuFactorFollowsTheProcessorTypeNotItsNumber) {
    const CpuCase cases[] = {
        {1, 100}, {2, 200}, {3, 300}, {4, 400}, {5, 500},  {6, 600},
        {7, 500}, {8, 600}, {9, 600}, {10, 700}, {11, 800},
    };
    for (const CpuCase& c : cases) {
        SCOPED_TRACE(c.answer);
        ScoreSheet sheet;
        sheet.setCpuType(c.answer);
        sheet.setCpuMhz(100);
        sheet.addFormulaPart();
        EXPECT_EQ(sheet.total(), c.totalAt100Mhz);
    }
}

struct CdDvdCase {
    std::uint16_t answer;
    bool asksSpeed;
};

// Only "CD-ROM" (2) and "Vypal/Prepal + CD-ROM" (11) ask for the speed.
TEST(ScoreSheet, AsksForTheCdRomSpeedOnlyAfterCdRomDrives) {
    // 258 and 267 have the low bytes 2 and 11. They must not ask for the speed, so the answer is
    // compared in full and not cut to a byte.
    const CdDvdCase cases[] = {
        {1, false}, {2, true},  {3, false},  {4, false},  {5, false},  {6, false},   {7, false},
        {8, false}, {9, false}, {10, false}, {11, true},  {12, false}, {258, false}, {267, false},
    };
    for (const CdDvdCase& c : cases) {
        ScoreSheet sheet;
        sheet.setCdDvdType(c.answer);
        EXPECT_EQ(sheet.asksCdSpeed(), c.asksSpeed) << c.answer;
    }
    EXPECT_FALSE(ScoreSheet{}.asksCdSpeed());
}

struct FormulaCase {
    const char* name;
    std::uint16_t cpuType;
    std::int32_t mhz;
    std::int32_t ramMb;
    std::optional<std::int32_t> cdSpeed;  // empty: question 6 not asked
    const char* graphicsMb;  // as typed
    std::uint16_t pointsBefore;
    std::int16_t total;
};

// The worked example is 5 * 200 + 4 * 32 + 24 + 10 * 2.0 = 1172. MHz and RAM count modulo 65536,
// the CD speed modulo 256, so 300 gives 44. Sums wrap too: 8 * 4000 + 1000 = 33000 reads as
// -32536.
TEST(ScoreSheet, FormulaPartWrapsInSixteenBits) {
    const FormulaCase cases[] = {
        {"all zero", 1, 0, 0, std::nullopt, "0.0", 0, 0},
        {"the worked example", 5, 200, 32, 24, "2.0", 0, 1172},
        {"into the negative", 11, 4000, 0, std::nullopt, "0.0", 1000, -32536},
        {"cd speed 300 is 44", 1, 0, 0, 300, "0.0", 0, 44},
        {"cd speed -1 is 255", 1, 0, 0, -1, "0.0", 0, 255},
        {"16384 MB adds nothing", 1, 0, 16384, std::nullopt, "0.0", 100, 100},
        {"8192 MB adds 32768", 1, 0, 8192, std::nullopt, "0.0", 100, -32668},
        {"70000 MHz is 4464", 1, 70000, 0, std::nullopt, "0.0", 0, 4464},
        {"-100 MHz at factor 5", 5, -100, 0, std::nullopt, "0.0", 1000, 500},
        {"-100 MHz is 65436 MHz", 1, -100, 0, std::nullopt, "0.0", 0, -100},
        {"-1 MB is 65535 MB", 1, 0, -1, std::nullopt, "0.0", 0, -4},
        {"6553.5 MB of graphics", 1, 0, 0, std::nullopt, "6553.5", 10, 9},
        {"-0.25 MB of graphics", 1, 0, 0, std::nullopt, "-0.25", 10, 8},
        {"product keeps its low 16 bits", 11, 65535, 0, std::nullopt, "0.0", 0, -8},
        {"every part wraps", 11, 9000, 8000, 255, "6553.5", 2320, -24498},
    };
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreSheet sheet;
        sheet.setCpuType(c.cpuType);
        sheet.setCpuMhz(c.mhz);
        sheet.setRamMb(c.ramMb);
        // Leaving the setter out stands for a question that was passed over; the speed then adds
        // nothing.
        if (c.cdSpeed) {
            sheet.setCdSpeed(*c.cdSpeed);
        }
        ASSERT_TRUE(sheet.setGraphicsMb(numbers::parseRealNumber(c.graphicsMb).value));
        sheet.addPoints(c.pointsBefore);
        sheet.addFormulaPart();
        EXPECT_EQ(sheet.total(), c.total);
    }
}

TEST(ScoreSheet, PointsAddModulo65536) {
    ScoreSheet sheet;
    sheet.setCpuType(11);
    // Factor 8 gives 32760, just under the signed limit of 32767. Adding 260 makes 33020, which
    // reads as 33020 - 65536 = -32516.
    sheet.setCpuMhz(4095);  // 32760
    sheet.addFormulaPart();
    ASSERT_EQ(sheet.total(), 32760);
    sheet.addPoints(260);
    EXPECT_EQ(sheet.total(), -32516);
    sheet.addPoints(0);
    EXPECT_EQ(sheet.total(), -32516);
}

}  // namespace
}  // namespace kadlemor
