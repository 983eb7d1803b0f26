#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "console/Terminal.h"
#include "console/TerminalEnvironment.h"
#include "posix/SystemIo.h"
#include "posix/UniqueFd.h"

namespace kadlemor {

// Holds the controlling terminal's descriptor and the settings found at
// open, the one copy that both the main path and the signal handlers restore
// from. It puts the terminal in raw mode for the run and offers the ways
// back: restore() once on the main path, the async-signal-safe
// emergencyRestore() for a handler that ends the program, and lend() and
// takeBack() around a stop. It cannot be moved, because the handlers hold
// its address.
//
// The terminal is opened twice. The main path writes through a blocking
// descriptor; the handlers, and the main path once the break key has cut a
// write short, write through a second, non-blocking one, so that a terminal
// that has stopped reading can hold up neither an ending nor the break key.
// A file description of its own keeps O_NONBLOCK away from the shell and
// every other program sharing the terminal.
class TerminalDevice {
public:
    // Returns null and sets the reason where there is no controlling
    // terminal.
    static std::unique_ptr<TerminalDevice> open(std::string& reason, SystemIo& io,
                                                TerminalSequences sequences);
    // Restores the terminal before the descriptor closes.
    ~TerminalDevice();
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    int fd() const { return fd_.get(); }
    const TerminalSequences& sequences() const { return sequences_; }
    // Reads the size from TIOCGWINSZ. Where the terminal cannot tell, it is
    // 80 by 25, and neither side is ever more than 4096.
    ScreenSize size() const;

    // Sets raw mode for the run. Where the terminal refuses it, the settings
    // are put back and it returns false with the reason.
    bool enterRaw(std::string& reason);
    // Writes every byte, and ends the program if the terminal is gone. A
    // break key while the terminal takes nothing cuts the write short, and
    // from then on each write sends only what the terminal takes at once, so
    // that a terminal that has stopped reading cannot hang the program.
    void write(std::string_view bytes);

    // Puts the found settings back, once only. With `send` the end sequence
    // goes out first, whole: where the terminal has stopped reading, after
    // the screen output it has not taken is dropped. `when` is passed to tcsetattr, so TCSAFLUSH drops keys
    // typed after the last read.
    void restore(bool send, int when);
    // Called when the terminal is gone. It puts the settings back where the
    // terminal still takes them, writes nothing, and ends the program as a
    // hangup would (129).
    [[noreturn]] void gone();

    // These three are for the signal handlers and are async-signal-safe.
    // emergencyRestore drops the screen output the terminal has not taken,
    // puts back the found settings and sends the end sequence, unless the
    // terminal is already restored or lent.
    void emergencyRestore();
    // Before a stop, gives the terminal back to the shell as it was found.
    void lend();
    // After a continue in the foreground, sets raw mode again where the
    // terminal was lent, or a stop that could not be caught left the
    // shell's settings. Returns true when it took the terminal back.
    bool takeBack();

private:
    TerminalDevice(UniqueFd fd, UniqueFd atOnce, const termios& found, SystemIo& io,
                   TerminalSequences sequences);
    bool ownsTerminal() const;
    // Writes what the terminal takes at once and drops the rest.
    void writeAtOnce(std::string_view bytes);

    UniqueFd fd_;
    // The same terminal opened non-blocking. It stays closed where it could
    // not be opened.
    UniqueFd atOnce_;
    termios found_;
    termios raw_;
    SystemIo& io_;
    TerminalSequences sequences_;
    bool restored_ = false;
    // Set once the break key has cut a write short, which means the terminal
    // is not reading.
    bool stalled_ = false;
    // Raw mode may be in force. This is set before raw mode is, so that a
    // handler that comes in between still restores, and cleared once the
    // terminal is restored.
    volatile std::sig_atomic_t armed_ = 0;
    // The terminal has been given back to the shell for a stop and not yet
    // taken back.
    volatile std::sig_atomic_t lent_ = 0;
};

}  // namespace kadlemor
