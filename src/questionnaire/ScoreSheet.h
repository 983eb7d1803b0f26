#pragma once

#include <cstdint>

#include "console/ExtendedReal.h"
#include "questionnaire/SixByteReal.h"

namespace kadlemor {

class TestRun;

// The score state of one run. Every field is zero at the start; the
// arithmetic is fixed-width and wraps around.
class ScoreSheet {
public:
    void addPoints(std::uint16_t points);
    void setCpuType(std::uint16_t answer);
    void setCpuMhz(std::int32_t mhz);
    void setRamMb(std::int32_t mb);
    void setCdDvdType(std::uint16_t answer);
    bool asksCdSpeed() const;
    void setCdSpeed(std::int32_t speed);
    // False, with nothing changed, when the answer cannot be scored.
    bool setGraphicsMb(ExtendedReal mb);
    void addFormulaPart();
    std::int16_t total() const { return total_; }

    std::uint8_t cpuType() const { return cpuType_; }
    std::uint8_t cpuFactor() const { return cpuFactor_; }
    std::uint8_t cdSpeed() const { return cdSpeed_; }
    std::uint16_t ramMb() const { return ramMb_; }
    std::uint16_t ramPoints() const { return ramPoints_; }
    std::uint16_t cpuMhz() const { return cpuMhz_; }
    std::uint16_t graphicsPoints() const { return graphicsPoints_; }
    const SixByteReal& graphicsMb() const { return graphicsMb_; }
    const SixByteReal& graphicsTenfold() const { return graphicsTenfold_; }

private:
    std::uint8_t cpuType_ = 0;
    std::uint8_t cpuFactor_ = 0;
    std::uint8_t cdSpeed_ = 0;
    std::uint16_t cdDvdType_ = 0;
    std::uint16_t ramMb_ = 0;
    std::uint16_t ramPoints_ = 0;
    std::uint16_t cpuMhz_ = 0;
    std::uint16_t graphicsPoints_ = 0;
    std::int16_t total_ = 0;
    SixByteReal graphicsMb_;
    SixByteReal graphicsTenfold_;
};

// Puts the score model's step into the run: the formula part is added at the
// first closing place, after the last question.
void addScoreModel(TestRun& run);

}  // namespace kadlemor
