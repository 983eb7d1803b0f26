#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "console/OutputChannel.h"
#include "console/Terminal.h"

namespace kadlemor {

// The real numbers the keyboard yields: extended precision, 64-bit mantissa.
using ExtendedReal = long double;
static_assert(std::numeric_limits<ExtendedReal>::digits == 64,
              "the real-number read needs an extended type with a 64-bit mantissa");

enum class ReadStatus : std::uint8_t { ok, failed };

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 7;
};

// The PC text screen and keyboard of the dialogue, on a Terminal.
class Console final : public OutputChannel {
public:
    static constexpr std::size_t lineCapacity = 128;
    static constexpr std::size_t maxTypedCharacters = 126;

    explicit Console(Terminal& terminal);

    void setColour(std::uint8_t colour);
    void clearScreen();
    void writeText(std::string_view text) override;
    void endLine() override;
    std::uint8_t waitForKey();

    std::int32_t readWholeNumber();
    ExtendedReal readRealNumber();
    std::uint8_t readCharacter();
    void discardRestOfLine();
    ReadStatus takeReadStatus();
    static std::uint8_t upperCase(std::uint8_t code);

    // The one read status of all text channels; the result file and the
    // printer set it too.
    ReadStatus& status() { return status_; }

    // Ends the program with the given status (the terminal is restored).
    [[noreturn]] void endProgram(int exitStatus);

    // The cell model, for inspection.
    ScreenSize size() const { return size_; }
    CellPosition cursor() const { return cursor_; }
    std::uint8_t attribute() const { return attribute_; }
    const Cell& cell(int column, int row) const;
    const std::array<std::uint8_t, lineCapacity>& lineBuffer() const { return lineBuffer_; }
    std::size_t lineLength() const { return lineLength_; }
    std::size_t readPosition() const { return readPosition_; }
    std::uint8_t keptScanCode() const { return keptScanCode_; }

private:
    // Implementation details are the console's own.
    void acceptLine();

    Terminal& terminal_;
    ScreenSize size_;
    CellPosition cursor_;
    std::uint8_t attribute_ = 7;
    std::vector<Cell> cells_;
    std::array<std::uint8_t, lineCapacity> lineBuffer_{};
    std::size_t lineLength_ = 0;
    std::size_t readPosition_ = 0;
    ReadStatus status_ = ReadStatus::ok;
    std::uint8_t keptScanCode_ = 0;
};

}  // namespace kadlemor
