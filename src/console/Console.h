#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/Colours.h"
#include "console/ExtendedReal.h"
#include "console/LineEditor.h"
#include "console/OutputChannel.h"
#include "console/ReadStatus.h"
#include "console/Render.h"
#include "console/Screen.h"
#include "console/Terminal.h"
#include "console/TerminalSession.h"

namespace kadlemor {

// The PC text screen and keyboard that the dialogue uses, shown through a
// TerminalSession.
//
// Output is gathered and handed to the terminal only when the program is
// about to wait (see flush), so a run makes about one write per key wait.
// Before it waits, and before it writes again after everything went out, it
// follows the terminal: a new size reshapes the cell model (later lines wrap
// at the new width), and after a stop the colour in force is sent again.
//
// Where the session shows the PC's black background (see Renderer), a line
// end first erases the rest of its row, so the rows written are black across
// and not black bars on a light page; the cell model is the same.
//
// On a terminal without escapes (TERM=dumb) the clear is a line end: the old
// rows stay where they are and the cursor goes to column 1 of the next row,
// so the cell model does exactly that too (a CR, then an LF that scrolls on
// the bottom row) and keeps agreeing with what the terminal shows.
class Console final : public OutputChannel {
public:
    // The line sizes are the line editor's, because it builds the lines.
    static constexpr std::size_t lineCapacity = LineEditor::capacity;
    static constexpr std::size_t maxTypedCharacters = LineEditor::maxTyped;

    explicit Console(TerminalSession& session);

    void setColour(std::uint8_t colour);
    void clearScreen();
    void writeText(std::string_view text) override;
    void endLine() override;
    std::uint8_t waitForKey();
    // Hands every pending byte to the terminal in one write. This happens
    // before each key wait and after the break key's "^C". The owner of the
    // console calls it at the end of the run, and the report calls it before
    // the result file or the printer may block, so that the screen is up to
    // date meanwhile.
    void flush();

    std::int32_t readWholeNumber();
    ExtendedReal readRealNumber();
    std::uint8_t readCharacter();
    void discardRestOfLine();
    ReadStatus takeReadStatus();
    static std::uint8_t upperCase(std::uint8_t code);

    // The one read status shared by all text channels; the result file and
    // the printer set it too.
    ReadStatus& status() { return status_; }

    ScreenSize size() const { return screen_.size(); }
    CellPosition cursor() const { return screen_.cursor(); }
    TextAttribute attribute() const { return attribute_; }
    Cell cell(int column, int row) const { return screen_.cell(column, row); }

private:
    void acceptLine();
    // Waits for the next key from the terminal and gives its code, acting on
    // a break request; a two-part key gives 0 and keeps its scan code for
    // the next waitForKey.
    std::uint8_t nextKeyCode();
    // Returns the byte at the read position. When the line is used up, a new
    // line is taken from the keyboard first.
    std::uint8_t nextLineByte();
    std::string_view scanToken(std::size_t limit);
    // Puts text into the cell model and adds its terminal bytes to the
    // pending ones.
    void show(std::string_view text);
    void showMove(std::uint8_t byte);
    void showLineEnd();
    // Takes a new size and a resume. It is called only once every pending
    // byte is written, so that the old bytes still match the old size.
    void followTerminal();
    // Acts on a pending break request by showing "^C" and a line end and
    // ending with exit status 255. It is checked after every text and key,
    // so the check stays inline.
    void checkBreakRequest() {
        if (session_.takeBreak()) {
            endForBreak();
        }
    }
    void endForBreak();

    TerminalSession& session_;
    Screen screen_;
    Renderer renderer_;
    // The terminal bytes that have not been written yet.
    std::string pending_;
    TextAttribute attribute_ = startAttribute;
    LineEditor::Buffer lineBuffer_{};
    std::size_t lineLength_ = 0;
    std::size_t readPosition_ = 0;
    ReadStatus status_ = ReadStatus::ok;
    std::uint8_t keptScanCode_ = 0;
};

}  // namespace kadlemor
