// The terminal's input through the system seam: what each answer of read
// and ppoll makes of the wait and the read, the interruptions included.

#include "terminal/TerminalInput.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <string>

namespace kadlemor {
namespace {

// One answer for every read and every wait: bytes (or -1 with an error) for
// read, a result (or -1 with an error) and the events seen for ppoll.
class OneAnswerIo final : public SystemIo, public DescriptorWait {
public:
    // Only the sign counts: below zero the read fails with the error, otherwise the length of
    // bytes decides the return. A result of 1 with "ab\r" returns 3, and 0 with no bytes returns
    // 0, the end of file.
    ssize_t readResult = 0;
    std::string bytes;
    int pollResult = 1;
    short revents = POLLIN;
    int error = 0;
    // Set before either call can fail, so the failing cases check the descriptor too; it stays -1
    // if no call was made.
    int fdSeen = -1;

    ssize_t read(int fd, char* into, std::size_t length) override {
        fdSeen = fd;
        if (readResult < 0) {
            errno = error;
            return -1;
        }
        // Cut to the caller's buffer, and nothing is used up: a second read would get the same
        // bytes again.
        const std::size_t n = bytes.size() < length ? bytes.size() : length;
        std::memcpy(into, bytes.data(), n);
        return static_cast<ssize_t>(n);
    }
    ssize_t write(int, const char*, std::size_t) override {
        errno = ENOSYS;
        return -1;
    }
    // Answers at once, whatever the timeout and signal mask, so the timed-out case costs no real
    // time.
    int poll(pollfd* fds, nfds_t, const timespec*, const sigset_t*) override {
        fdSeen = fds[0].fd;
        if (pollResult < 0) {
            errno = error;
            return -1;
        }
        // A result of 0 clears the events, as ppoll does when no descriptor is ready.
        fds[0].revents = pollResult > 0 ? revents : 0;
        return pollResult;
    }
};

// Just a number to recognise in fdSeen; no call reaches the system with it.
constexpr int terminalFd = 9;

// Gathers what a read hands over, appending, so each case starts with a fresh one.
struct Bytes final : LinkInput {
    void bytes(std::span<const std::uint8_t> data) override { text.append(data.begin(), data.end()); }
    void key(Key) override { ADD_FAILURE() << "a terminal's read gives bytes"; }
    std::string text;
};

TEST(TerminalInputSeam, WhatAReadMakesOfTheInput) {
    struct Case {
        const char* what;
        ssize_t result;
        std::string bytes;
        int error;
        bool goesOn;
        std::string handed;
    };
    const Case cases[] = {
        {"bytes are handed over", 1, "ab\r", 0, true, "ab\r"},
        {"EINTR: nothing read, the flags are looked at again", -1, "", EINTR, true, ""},
        {"EAGAIN: nothing read yet", -1, "", EAGAIN, true, ""},
        {"end of file: the terminal hung up", 0, "", 0, false, ""},
        {"EIO: the terminal is gone", -1, "", EIO, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneAnswerIo io;
        io.readResult = c.result;
        io.bytes = c.bytes;
        io.error = c.error;
        // The one object serves as both the reads and the waits.
        TerminalInput input(terminalFd, io, io);
        Bytes handed;
        EXPECT_EQ(input.read(handed), c.goesOn);
        EXPECT_EQ(io.fdSeen, terminalFd);
        EXPECT_EQ(handed.text, c.handed);
    }
}

TEST(TerminalInputSeam, WhatAWaitMakesOfTheAnswer) {
    struct Case {
        const char* what;
        int result;
        short revents;
        int error;
        TerminalInput::Wait wait;
    };
    const Case cases[] = {
        {"a byte to read", 1, POLLIN, 0, TerminalInput::Wait::ready},
        {"a hangup: the read tells", 1, POLLHUP, 0, TerminalInput::Wait::ready},
        {"the time ran out", 0, 0, 0, TerminalInput::Wait::timedOut},
        {"a closed descriptor", 1, POLLNVAL, 0, TerminalInput::Wait::gone},
        {"EINTR: wait again", -1, 0, EINTR, TerminalInput::Wait::again},
        {"a failing wait", -1, 0, EBADF, TerminalInput::Wait::gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneAnswerIo io;
        io.pollResult = c.result;
        io.revents = c.revents;
        io.error = c.error;
        TerminalInput input(terminalFd, io, io);
        // The deadline is a point on the monotonic clock, not a duration. It lies a second ahead,
        // so the scripted answer decides the outcome and not a deadline already past.
        EXPECT_EQ(input.wait(monotonicMillis() + 1000, false), c.wait);
        EXPECT_EQ(io.fdSeen, terminalFd);
    }
}

}  // namespace
}  // namespace kadlemor
