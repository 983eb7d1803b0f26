#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kadlemor {

// The two system calls every write to the terminal goes through; tests put
// their own in place of the system's. The system's are async-signal-safe, so
// the signal handlers' emergency restore takes the same path.
class TerminalIo {
public:
    // One write(2).
    virtual ssize_t write(int fd, const char* bytes, std::size_t length) = 0;
    // Waits until `fd` takes bytes again (poll for POLLOUT without a time
    // limit); poll's result.
    virtual int waitWritable(int fd) = 0;

protected:
    ~TerminalIo() = default;
};

// write(2) and poll(2) themselves.
TerminalIo& systemIo();

enum class WriteEnd : std::uint8_t {
    complete,  // every byte went out
    gone,      // the terminal failed (EIO, EPIPE, a write that moved nothing)
    cut,       // given up: the rest is dropped
};

// Writes every byte: a short write is followed by one for the rest, EINTR is
// retried, and EAGAIN on a non-blocking descriptor waits until it is writable.
// Where `giveUp` is given, it is asked after every interruption (EINTR or a
// short write); true ends the write there, cut, so a terminal that takes
// nothing cannot hold the break key up. Async-signal-safe where `io` is;
// errno is left as the last call set it.
WriteEnd writeAll(TerminalIo& io, int fd, std::string_view bytes, bool (*giveUp)() = nullptr);

// What the terminal takes at once, for a non-blocking descriptor: never
// waits, and EAGAIN cuts the write there. For the endings, which must not
// wait on a terminal that has stopped reading. Async-signal-safe where `io` is.
WriteEnd writeNow(TerminalIo& io, int fd, std::string_view bytes);

}  // namespace kadlemor
