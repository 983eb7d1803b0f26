#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kadlemor {

// The system calls that move bytes: every read and write on a descriptor
// goes through one of these, so tests can put their own in place of the
// system's (an EINTR, a short write, EIO where they like). The system's are
// async-signal-safe, so the signal handlers' emergency restore takes the
// same path.
class SystemIo {
public:
    virtual ssize_t read(int fd, char* bytes, std::size_t length) = 0;
    virtual ssize_t write(int fd, const char* bytes, std::size_t length) = 0;

protected:
    ~SystemIo() = default;
};

// The real read(2) and write(2).
SystemIo& systemIo();

// What a write does when a signal interrupts it (EINTR).
enum class Interruption : std::uint8_t {
    retried,  // the write goes on, unless `giveUp` (where given) ends it
    fails,    // the write fails with errno EINTR; the printer and the result
              // file use this, since only the break key interrupts them
};

enum class WriteEnd : std::uint8_t {
    complete,  // every byte went out
    failed,    // the descriptor refused and errno says why (EIO for a write
               // that moved nothing)
    cut,       // the rest was dropped, because `giveUp` said so or a
               // non-blocking descriptor took no more (EAGAIN)
};

// Writes every byte: a short write is followed by one for the rest, and
// EINTR is retried or fails as `interruption` says. Where `giveUp` is given
// and interruptions are retried, it is asked after every interruption (EINTR,
// or a short write, which a blocking write makes only for a signal). If it
// says true the write is cut there, so that a terminal that takes nothing
// cannot hold up the break key. A non-blocking descriptor is never waited
// for, and what it does not take at once is cut: the endings use one, since
// they must not wait on a terminal that has stopped reading. The loop is
// async-signal-safe where `io` is, and errno is left as the last call set it.
WriteEnd writeAll(SystemIo& io, int fd, std::string_view bytes, Interruption interruption,
                  bool (*giveUp)() = nullptr);

}  // namespace kadlemor
