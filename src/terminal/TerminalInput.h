#pragma once

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/TerminalLink.h"
#include "posix/SystemIo.h"

namespace kadlemor {

TerminalLink::Millis monotonicMillis();

// The wait on descriptors, which only the terminal makes: a seam of its own
// beside SystemIo's reads, so that tests can answer it.
class DescriptorWait {
public:
    // `limit` null waits without one, `mask` null keeps the signal mask.
    virtual int poll(pollfd* fds, nfds_t count, const timespec* limit, const sigset_t* mask) = 0;

protected:
    ~DescriptorWait() = default;
};

// The real ppoll(2).
DescriptorWait& systemWait();

// Waits for the terminal's input with poll and a deadline, woken by the
// signals' wake pipe, and reads what has arrived (as much as the terminal's
// own input queue holds, in one read).
class TerminalInput final {
public:
    static constexpr std::size_t readSize = 4096;

    // Every read goes through `io` and every wait through `wait`, which must
    // outlive this.
    explicit TerminalInput(int fd, SystemIo& io = systemIo(), DescriptorWait& wait = systemWait());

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
    DescriptorWait& wait_;
    // Off the stack, which may be small, and left uninitialised until a read
    // fills it, so that its pages cost nothing before they are used.
    std::array<std::uint8_t, readSize> readBuffer_;
};

}  // namespace kadlemor
