/*
 * Passes reads and writes to the system calls, and builds on them a loop that sends a whole text
 * through any SystemIo and tells whether it went out, failed or was cut.
 */
#include "posix/SystemIo.h"

#include <unistd.h>

#include <cerrno>

namespace kadlemor {
namespace {

class TheSystem final : public SystemIo {
public:
    ssize_t read(int fd, char* bytes, std::size_t length) override { return ::read(fd, bytes, length); }
    ssize_t write(int fd, const char* bytes, std::size_t length) override {
        return ::write(fd, bytes, length);
    }
};

}  // namespace

SystemIo& systemIo() {
    // It holds no state and is constant-initialised, so a signal handler may
    // use it.
    static constinit TheSystem io;
    return io;
}

WriteEnd writeAll(SystemIo& io, int fd, std::string_view bytes, Interruption interruption,
                  bool (*giveUp)()) {
    const bool retried = interruption == Interruption::retried;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // After 4 of 10 bytes have gone, the next call starts at offset 4 and asks for 6.
        const ssize_t n = io.write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            // Asked only while bytes remain, so a text that is fully out counts as complete even
            // after a break.
            if (done < bytes.size() && retried && giveUp != nullptr && giveUp()) {
                return WriteEnd::cut;
            }
            continue;
        }
        if (n == 0) {
            // A write that returns 0 sets no errno, so one is given here; trying again could loop
            // forever.
            errno = EIO;
            return WriteEnd::failed;
        }
        if (errno == EINTR && retried) {
            if (giveUp != nullptr && giveUp()) {
                return WriteEnd::cut;
            }
            continue;  // the caller looks at the break flag at its own point
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return WriteEnd::cut;
        }
        return WriteEnd::failed;
    }
    return WriteEnd::complete;
}

}  // namespace kadlemor
