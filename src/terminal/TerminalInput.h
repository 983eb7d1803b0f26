#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/TerminalLink.h"
#include "terminal/SystemIo.h"

namespace kadlemor {

TerminalLink::Millis monotonicMillis();

// Waits for the terminal's input with poll and a deadline, woken by the
// signals' wake pipe, and reads what has arrived (as much as the terminal's
// own input queue holds, in one read).
class TerminalInput final {
public:
    static constexpr std::size_t readSize = 4096;

    // Every read and wait goes through `io`, which must outlive this.
    explicit TerminalInput(int fd, SystemIo& io = systemIo());

    enum class Wait : std::uint8_t {
        ready,        // a byte can be read, or the read will report a hangup
        timedOut,     // `until` has passed
        interrupted,  // a signal that wakes a key wait came (with signalsWake)
        again,        // another signal woke the wait, so wait again
        gone,         // the terminal failed
    };
    // With `signalsWake`, the break key, a resize or a continue ends the
    // wait, whether it is pending already or arrives meanwhile; one that
    // comes between the look at their flags and the wait still wakes it,
    // through the handlers' wake pipe.
    Wait wait(std::optional<TerminalLink::Millis> until, bool signalsWake);
    // False when the terminal is gone (end of file or a failing read).
    bool read(LinkInput& into);

private:
    int fd_;
    SystemIo& io_;
    // Off the stack, which may be small, and left uninitialised until a read
    // fills it, so that its pages cost nothing before they are used.
    std::array<std::uint8_t, readSize> readBuffer_;
};

}  // namespace kadlemor
