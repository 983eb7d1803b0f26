#include "terminal/TerminalInput.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "terminal/SignalHandlers.h"

namespace kadlemor {

TerminalLink::Millis monotonicMillis() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<TerminalLink::Millis>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace {

class TheSystemsWait final : public DescriptorWait {
public:
    int poll(pollfd* fds, nfds_t count, const timespec* limit, const sigset_t* mask) override {
        return ::ppoll(fds, count, limit, mask);
    }
};

}  // namespace

DescriptorWait& systemWait() {
    static constinit TheSystemsWait wait;
    return wait;
}

TerminalInput::TerminalInput(int fd, SystemIo& io, DescriptorWait& wait) : fd_(fd), io_(io), wait_(wait) {}

TerminalInput::Wait TerminalInput::wait(std::optional<TerminalLink::Millis> until, bool signalsWake) {
    auto woke = [] {
        // The break flag stays set until the console takes it, so it keeps
        // waking; the other signals wake once each.
        return SignalHandlers::takeWoken() || SignalHandlers::breakPending();
    };
    // A signal after the look at the flags leaves a byte in the wake pipe,
    // which ends the wait at once. Where there is no pipe, the wake signals
    // are blocked from the look until the wait, and ppoll lets them in.
    const int wakeFd = signalsWake ? SignalHandlers::wakeFd() : -1;
    const bool masked = signalsWake && wakeFd < 0;
    sigset_t before;
    if (masked) {
        const sigset_t wake = SignalHandlers::wakeSignals();
        ::sigprocmask(SIG_BLOCK, &wake, &before);
    }
    if (signalsWake && woke()) {
        if (masked) {
            ::sigprocmask(SIG_SETMASK, &before, nullptr);
        }
        return Wait::interrupted;
    }
    timespec limit{};
    timespec* limitPointer = nullptr;
    if (until) {
        TerminalLink::Millis left = *until - monotonicMillis();
        left = left < 0 ? 0 : left;
        limit.tv_sec = static_cast<time_t>(left / 1000);
        limit.tv_nsec = static_cast<long>((left % 1000) * 1000000);
        limitPointer = &limit;
    }
    sigset_t during;
    if (masked) {
        during = before;
        SignalHandlers::letWakeSignalsIn(during);
    }
    // poll ignores a negative descriptor, so a missing pipe needs no case of
    // its own.
    pollfd requests[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = wait_.poll(requests, 2, limitPointer, masked ? &during : nullptr);
    const int error = errno;
    if (masked) {
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    // A handler that ran during the wait also left its byte in the pipe.
    const bool pipeSpoke = wakeFd >= 0 && (ready < 0 ? error == EINTR : requests[1].revents != 0);
    if (pipeSpoke) {
        SignalHandlers::drainWakes();
    }
    if (ready < 0) {
        if (error != EINTR) {
            return Wait::gone;
        }
        return signalsWake && woke() ? Wait::interrupted : Wait::again;
    }
    if (pipeSpoke && woke()) {
        return Wait::interrupted;
    }
    if (ready == 0) {
        return Wait::timedOut;
    }
    if ((requests[0].revents & POLLNVAL) != 0) {
        return Wait::gone;
    }
    if (requests[0].revents == 0) {
        return Wait::again;  // a wake whose flag was already taken
    }
    // This covers POLLIN as well as POLLHUP and POLLERR, since the read
    // tells them apart.
    return Wait::ready;
}

bool TerminalInput::read(LinkInput& into) {
    std::uint8_t* const bytes = readBuffer_.data();
    const ssize_t count = io_.read(fd_, reinterpret_cast<char*>(bytes), readBuffer_.size());
    if (count == 0) {
        return false;  // end of file means the terminal hung up
    }
    if (count < 0) {
        // An interrupted or empty read is no failure; the caller's loop
        // looks at the flags again.
        return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    }
    into.bytes({bytes, static_cast<std::size_t>(count)});
    return true;
}

}  // namespace kadlemor
