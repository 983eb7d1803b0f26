#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "console/Terminal.h"
#include "console/TerminalEnvironment.h"
#include "terminal/SystemIo.h"
#include "terminal/UniqueFd.h"

namespace kadlemor {

// The controlling terminal's descriptor and the settings found at open, the
// one copy both the main path and the signal handlers restore from. Raw mode
// for the run, and the ways back: restore() once on the main path, the
// async-signal-safe emergencyRestore() for a handler that ends the program,
// and lend()/takeBack() around a stop. Not movable: the handlers hold its
// address.
//
// The terminal is opened twice. The main path writes through a blocking
// descriptor; the handlers, and the main path once the break key has cut a
// write short, write through a second, non-blocking one, so that a terminal
// that has stopped reading can hold up neither an ending nor the break key.
// A file description of its own keeps O_NONBLOCK away from the shell and
// every other program sharing the terminal.
class TerminalDevice {
public:
    // Null, with the reason, where there is no controlling terminal.
    static std::unique_ptr<TerminalDevice> open(std::string& reason, SystemIo& io,
                                                TerminalSequences sequences);
    // restore(), then the descriptor closes.
    ~TerminalDevice();
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    int fd() const { return fd_.get(); }
    const TerminalSequences& sequences() const { return sequences_; }
    // From TIOCGWINSZ: 80 by 25 where it cannot tell, at most 4096 by 4096.
    ScreenSize size() const;

    // Raw mode for the run. Autowrap off is owed from then on, and goes out
    // in front of the first bytes written (the start-up query), or before
    // the first key wait or the end where nothing was written. False, with
    // the reason and the settings put back, where the terminal refuses.
    bool enterRaw(std::string& reason);
    // Every byte; a terminal that is gone ends the program. A break key while
    // the terminal takes nothing cuts the write short, and every write after
    // it takes only what the terminal takes at once.
    void write(std::string_view bytes);
    // The autowrap switch where it is still owed; before a wait.
    void sendOwed() {
        if (owesAutowrap_ != 0) {
            write({});
        }
    }

    // The found settings, once; `send` adds the end sequence first. `when`
    // is tcsetattr's: TCSAFLUSH drops keys typed after the last read.
    void restore(bool send, int when);
    // The terminal is gone: its settings back where it still takes them,
    // nothing written, and the program ends as after a hangup (129).
    [[noreturn]] void gone();

    // For the signal handlers; async-signal-safe.
    // The found settings and the end sequence, where not restored or lent.
    void emergencyRestore();
    // Before a stop: the terminal back to the shell as it was found.
    void lend();
    // After a continue: raw mode and autowrap off again if it was lent and
    // the program is in the foreground; true when it took it back.
    bool takeBack();

private:
    TerminalDevice(UniqueFd fd, UniqueFd atOnce, const termios& found, SystemIo& io,
                   TerminalSequences sequences);
    bool ownsTerminal() const;
    // What the terminal takes at once of the bytes; the rest is dropped.
    void writeAtOnce(std::string_view bytes);
    // Every byte, as write() promises, with nothing owed put in front.
    void writeBytes(std::string_view bytes);
    // `bytes` behind the owed autowrap switch, joined in `room` (which takes
    // both), and the switch no longer owed; `bytes` alone where nothing is
    // owed. Async-signal-safe.
    std::string_view withOwed(std::string_view bytes, char* room, std::size_t size);

    UniqueFd fd_;
    // The same terminal, non-blocking; closed where it could not be opened.
    UniqueFd atOnce_;
    termios found_;
    termios raw_;
    SystemIo& io_;
    TerminalSequences sequences_;
    bool restored_ = false;
    // A write was cut short by the break key: the terminal is not reading.
    bool stalled_ = false;
    // Raw mode may be in force: set before it is, cleared once restored.
    volatile std::sig_atomic_t armed_ = 0;
    // Given back to the shell for a stop, not yet taken back.
    volatile std::sig_atomic_t lent_ = 0;
    // Autowrap off is yet to be sent.
    volatile std::sig_atomic_t owesAutowrap_ = 0;
};

}  // namespace kadlemor
