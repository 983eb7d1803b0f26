#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kadlemor {

// One key press as the PC keyboard reports it: a character code, and for keys
// without a character (code 0) the PC scan code.
struct Key {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;
};

struct ScreenSize {
    int columns = 80;
    int rows = 25;
};

// Columns and rows count from 1 at the top-left corner.
struct CellPosition {
    int column = 1;
    int row = 1;
};

// What the terminal understands, fixed for the run.
struct TerminalTraits {
    bool utf8 = true;     // glyphs as UTF-8; otherwise ASCII stand-ins
    bool colour = true;   // colour and blink sequences (none under NO_COLOR)
    bool escapes = true;  // any escape sequence at all (none for TERM=dumb)
};

enum class KeyResult : std::uint8_t {
    key,          // a key was taken
    interrupted,  // a signal woke the wait: look at the break request, a
                  // resize and a resume
};

// The only way the console logic reaches the real terminal. The console
// renders its own bytes (glyphs, colours, line ends); the terminal moves them
// and decodes the keyboard. Tests use an in-memory implementation.
class Terminal {
public:
    virtual ~Terminal() = default;

    // The size as it is now.
    virtual ScreenSize size() const = 0;
    virtual TerminalTraits traits() const = 0;
    // Where the cursor stood when the program started; asked once.
    virtual CellPosition startCursor() = 0;
    // Whether the terminal's own background is light, from the same start-up
    // query as startCursor (asked by whichever comes first). False where it
    // did not say within the start-up wait, and where no colour is sent.
    virtual bool lightBackground() = 0;
    // True once after the terminal changed its size: `size` is the new size
    // and `cursor` where the terminal says its cursor now stands. The cursor
    // is empty where the terminal does not tell; the console then keeps its
    // own, moved inside the new size. This asks the terminal, so call it only
    // once every pending byte is written, or the answer would be stale.
    virtual bool takeResize(ScreenSize& size, std::optional<CellPosition>& cursor) = 0;
    // True once after the program was continued from a stop: the terminal
    // was lent to the shell meanwhile and shows its own colours again.
    virtual bool takeResumed() = 0;
    // Writes every byte. A terminal that is gone ends the program.
    virtual void write(std::string_view bytes) = 0;
    // Whether a key typed ahead is queued already, so that readKey returns
    // it without waiting: output can then wait for the next real wait.
    virtual bool keyQueued() const { return false; }
    // Moves the keys typed ahead, at most `most` of them, into `keys` in the
    // order typed, without waiting; gives how many. A run of keys then costs
    // one call rather than one per key.
    virtual std::size_t takeQueuedKeys(Key* keys, std::size_t most) {
        (void)keys;
        (void)most;
        return 0;
    }
    // Waits for the next key. A terminal that is gone ends the program.
    virtual KeyResult readKey(Key& key) = 0;
    // True once for each press of the break key, then false until the next.
    virtual bool takeBreakRequest() = 0;
    // Drops the keys typed ahead.
    virtual void discardTypeahead() = 0;
    // Restores the terminal and ends the process with this status.
    [[noreturn]] virtual void endProgram(int status) = 0;
};

}  // namespace kadlemor
