#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/ExtendedReal.h"
#include "console/OutputChannel.h"
#include "console/ReadStatus.h"
#include "console/Render.h"
#include "console/Screen.h"
#include "console/Terminal.h"

namespace kadlemor {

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
    // Hands every pending byte to the terminal; done before each wait, and
    // by the report before the result file or the printer may block.
    void flush();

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
    ScreenSize size() const { return screen_.size(); }
    CellPosition cursor() const { return screen_.cursor(); }
    std::uint8_t attribute() const { return attribute_; }
    const Cell& cell(int column, int row) const;
    const std::array<std::uint8_t, lineCapacity>& lineBuffer() const { return lineBuffer_; }
    std::size_t lineLength() const { return lineLength_; }
    std::size_t readPosition() const { return readPosition_; }
    std::uint8_t keptScanCode() const { return keptScanCode_; }

private:
    void acceptLine();
    // The next key from the keyboard, the break request included; a two-part
    // key gives 0 and keeps its scan code.
    std::uint8_t takeKey();
    // The byte at the read position, taking a new line first where the line
    // is used up.
    std::uint8_t nextLineByte();
    std::string_view scanToken(std::size_t limit);
    // One byte through the cell model, its terminal bytes appended to `out`.
    void show(std::uint8_t byte, std::string& out);
    void flush(std::string& out);
    // Acts on a pending break request: "^C", a line end, exit status 255.
    void checkBreakRequest();

    Terminal& terminal_;
    Screen screen_;
    Renderer renderer_;
    std::uint8_t attribute_ = 7;
    std::array<std::uint8_t, lineCapacity> lineBuffer_{};
    std::size_t lineLength_ = 0;
    std::size_t readPosition_ = 0;
    ReadStatus status_ = ReadStatus::ok;
    std::uint8_t keptScanCode_ = 0;
};

}  // namespace kadlemor
