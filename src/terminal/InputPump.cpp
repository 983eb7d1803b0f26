/*
 * Turns bytes from the terminal into queued keys and noted query answers. A caller uses wait to
 * block for input, a deadline or a signal, then readAvailable, which feeds the bytes to the
 * decoder; the decoder hands finished events back through take. When no further byte comes, settle
 * lets the decoder act on the time alone. Keys leave through takeKey in arrival order, while
 * answers stay until a newer one or expectReplies replaces them.
 */
#include "terminal/InputPump.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "terminal/SignalHandlers.h"

namespace kadlemor {

KeyDecoder::Millis monotonicMillis() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<KeyDecoder::Millis>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

InputPump::InputPump(int fd, bool utf8, SystemIo& io) : fd_(fd), io_(io), decoder_(utf8) {}

InputPump::Wait InputPump::wait(std::optional<KeyDecoder::Millis> until, bool signalsWake) {
    // Blocked before the flags are looked at, so a signal arriving after the look stays pending
    // until the poll lets it in, instead of being missed.
    const sigset_t wake = SignalHandlers::wakeSignals();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &wake, &before);
    auto woke = [] {
        // The break flag stays until the console takes it; the others are
        // one wake each.
        return SignalHandlers::takeWoken() || SignalHandlers::breakPending();
    };
    if (signalsWake && woke()) {
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        return Wait::interrupted;
    }
    timespec limit{};
    timespec* limitPointer = nullptr;
    if (until) {
        // A deadline already past becomes zero, so the poll only looks and returns; 1250 ms left
        // gives 1 s and 250000000 ns. Without a deadline the null pointer sets no limit.
        KeyDecoder::Millis left = *until - monotonicMillis();
        left = left < 0 ? 0 : left;
        limit.tv_sec = static_cast<time_t>(left / 1000);
        limit.tv_nsec = static_cast<long>((left % 1000) * 1000000);
        limitPointer = &limit;
    }
    sigset_t during = before;
    SignalHandlers::letWakeSignalsIn(during);
    pollfd request{fd_, POLLIN, 0};
    const int ready = io_.poll(&request, 1, limitPointer, &during);
    // Saved at once, because restoring the mask may change errno.
    const int error = errno;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (ready < 0) {
        if (error != EINTR) {
            return Wait::gone;
        }
        // Without signalsWake the flags are not even read, so the wake is kept for a later wait
        // that asks for it.
        return signalsWake && woke() ? Wait::interrupted : Wait::again;
    }
    if (ready == 0) {
        return Wait::timedOut;
    }
    if ((request.revents & POLLNVAL) != 0) {
        return Wait::gone;
    }
    // POLLIN, and also POLLHUP or POLLERR: the read tells which.
    return Wait::ready;
}

bool InputPump::readAvailable() {
    std::uint8_t bytes[256];
    const ssize_t count = io_.read(fd_, reinterpret_cast<char*>(bytes), sizeof bytes);
    if (count == 0) {
        return false;  // end of file: the terminal hung up
    }
    if (count < 0) {
        // The caller's loop looks at the flags again.
        return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    }
    // One reading serves the whole batch, so bytes that arrived together carry the same time.
    const KeyDecoder::Millis now = monotonicMillis();
    for (ssize_t i = 0; i < count; ++i) {
        decoder_.feed(bytes[i], now, *this);
    }
    return true;
}

void InputPump::settle() { decoder_.timeout(monotonicMillis(), *this); }

bool InputPump::takeKey(Key& key) {
    if (keys_.empty()) {
        return false;
    }
    key = keys_.front();
    keys_.pop_front();
    return true;
}

void InputPump::discard() {
    keys_.clear();
    decoder_.reset();
}

void InputPump::expectReplies(KeyDecoder::Millis askedAt, bool background) {
    reported_.reset();
    background_.reset();
    attributesSeen_ = false;
    decoder_.expectReplies(askedAt, background);
}

// Keys join the queue in order while there is room; replies are noted, and
// late ones fall away.
void InputPump::take(const InputEvent& event) {
    switch (event.kind) {
    case InputEvent::Kind::key:
        // When the queue is full the newest key is dropped and those already waiting are kept.
        if (keys_.size() < maxQueued) {
            keys_.push_back(event.key);
        }
        break;
    case InputEvent::Kind::cursorReport:
        reported_ = event.position;
        break;
    case InputEvent::Kind::deviceAttributes:
        attributesSeen_ = true;
        break;
    case InputEvent::Kind::backgroundColour:
        background_ = event.colour;
        break;
    }
}

}  // namespace kadlemor
