#include "questionnaire/ScoreSheet.h"

#include <array>
#include <optional>

#include "questionnaire/SixByteReal.h"

namespace kadlemor {

namespace {

// The CPU factor of each CPU-type answer 1..11; index 0 is never used.
constexpr std::array<std::uint8_t, 12> cpuFactors = {0, 1, 2, 3, 4, 5, 6, 5, 6, 6, 7, 8};

std::uint16_t low16(std::int32_t value) { return static_cast<std::uint16_t>(value); }

// The value rounded half to even into the signed 32-bit range; empty
// outside it. Done on the significand S and exponent e, the value being
// S * 2^(e - 129 - 39), so no maths library is needed and nothing is inexact.
std::optional<std::int32_t> roundHalfEven(const SixByteReal& value) {
    if (value.exponent() == 0) {
        return 0;
    }
    const std::uint64_t significand = (std::uint64_t{1} << SixByteReal::fractionBits) | value.fraction();
    const int shift = value.exponent() - 129 - SixByteReal::fractionBits;
    if (shift >= 0) {
        return std::nullopt;  // at least 2^39
    }
    const int drop = -shift;
    if (drop > SixByteReal::fractionBits + 2) {
        return 0;  // below a quarter
    }
    std::uint64_t whole = significand >> drop;
    const std::uint64_t rest = significand & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (whole & 1U) != 0)) {
        ++whole;
    }
    if (value.negative()) {
        if (whole > 0x80000000U) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(whole));
    }
    if (whole > 0x7FFFFFFFU) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(whole);
}

}  // namespace

bool ScoreSheet::score(Scoring scoring, const Answer& answer) {
    switch (scoring) {
    case Scoring::points:
        addPoints(answer.points);
        return true;
    case Scoring::cpuType:
        setCpuType(answer.option);
        return true;
    case Scoring::cdDvdType:
        setCdDvdType(answer.option);
        addPoints(answer.points);
        return true;
    case Scoring::cpuMhz:
        setCpuMhz(answer.whole);
        return true;
    case Scoring::ramMb:
        setRamMb(answer.whole);
        return true;
    case Scoring::cdSpeed:
        setCdSpeed(answer.whole);
        return true;
    case Scoring::graphicsMb:
        return setGraphicsMb(answer.real);
    }
    return false;
}

// The sums wrap in 16 bits; the conversions to and from the signed total are
// modular since C++20.
void ScoreSheet::addPoints(std::uint16_t points) {
    total_ = static_cast<std::int16_t>(static_cast<std::uint16_t>(total_) + points);
}

void ScoreSheet::setCpuType(std::uint16_t answer) {
    const auto cpuType = static_cast<std::uint8_t>(answer & 0xFFU);
    cpuFactor_ = cpuType < cpuFactors.size() ? cpuFactors[cpuType] : 0;
}

void ScoreSheet::setCpuMhz(std::int32_t mhz) { cpuMhz_ = low16(mhz); }

void ScoreSheet::setRamMb(std::int32_t mb) { ramPoints_ = static_cast<std::uint16_t>(low16(mb) << 2); }

void ScoreSheet::setCdDvdType(std::uint16_t answer) { cdDvdType_ = answer; }

bool ScoreSheet::asksCdSpeed() const { return cdDvdType_ == 2 || cdDvdType_ == 11; }

void ScoreSheet::setCdSpeed(std::int32_t speed) {
    cdSpeed_ = static_cast<std::uint8_t>(speed);
}

bool ScoreSheet::setGraphicsMb(ExtendedReal mb) {
    std::optional<SixByteReal> held = SixByteReal::fromExtended(mb);
    if (!held) {
        return false;
    }
    // Exact: a 40-bit significand times ten needs at most 44 bits.
    std::optional<SixByteReal> tenfold = SixByteReal::fromExtended(held->toExtended() * ExtendedReal::fromWhole(10));
    if (!tenfold) {
        return false;
    }
    std::optional<std::int32_t> rounded = roundHalfEven(*tenfold);
    if (!rounded) {
        return false;
    }
    graphicsPoints_ = low16(*rounded);
    return true;
}

void ScoreSheet::addFormulaPart() {
    // Of the 32-bit product only the low 16 bits count, as of every sum.
    const auto product = static_cast<std::uint16_t>(std::uint32_t{cpuFactor_} * cpuMhz_);
    const std::uint32_t sum =
        std::uint32_t{product} + static_cast<std::uint16_t>(total_) + ramPoints_ + cdSpeed_ + graphicsPoints_;
    total_ = static_cast<std::int16_t>(static_cast<std::uint16_t>(sum));
}

}  // namespace kadlemor
