#pragma once

#include <cstdint>

#include "console/ExtendedReal.h"
#include "questionnaire/Question.h"

namespace kadlemor {

// What a catalogue question's answer does to the score sheet.
enum class Scoring : std::uint8_t {
    points,     // the chosen option's points, or those of an A
    cpuType,    // sets the CPU factor
    cdDvdType,  // keeps the drive type, then the option's points
    cpuMhz,
    ramMb,
    cdSpeed,    // asked only when the drive type asks for the speed
    graphicsMb,
};

// The score state of one run. Every field is zero at the start; the
// arithmetic is fixed-width and wraps around.
class ScoreSheet {
public:
    // False, with nothing changed, when the answer cannot be scored.
    bool score(Scoring scoring, const Answer& answer);

    void addPoints(std::uint16_t points);
    void setCpuType(std::uint16_t answer);
    void setCpuMhz(std::int32_t mhz);
    void setRamMb(std::int32_t mb);
    void setCdDvdType(std::uint16_t answer);
    bool asksCdSpeed() const;
    void setCdSpeed(std::int32_t speed);
    // False, with nothing changed, when the answer cannot be scored.
    bool setGraphicsMb(ExtendedReal mb);
    // Added once, after the last question.
    void addFormulaPart();
    std::int16_t total() const { return total_; }

private:
    std::uint8_t cpuFactor_ = 0;
    std::uint8_t cdSpeed_ = 0;
    std::uint16_t cdDvdType_ = 0;
    std::uint16_t ramPoints_ = 0;
    std::uint16_t cpuMhz_ = 0;
    std::uint16_t graphicsPoints_ = 0;
    std::int16_t total_ = 0;
};

}  // namespace kadlemor
