#include "terminal/TerminalWrite.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kadlemor {
namespace {

class SystemIo final : public TerminalIo {
public:
    ssize_t write(int fd, const char* bytes, std::size_t length) override {
        return ::write(fd, bytes, length);
    }
    int waitWritable(int fd) override {
        pollfd request{fd, POLLOUT, 0};
        return ::poll(&request, 1, -1);
    }
};

}  // namespace

TerminalIo& systemIo() {
    // Stateless; constant-initialised, so a signal handler may reach it.
    static constinit SystemIo io;
    return io;
}

WriteEnd writeAll(TerminalIo& io, int fd, std::string_view bytes, bool (*giveUp)()) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = io.write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            // A blocking write stops short only for a signal.
            if (done < bytes.size() && giveUp != nullptr && giveUp()) {
                return WriteEnd::cut;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            if (giveUp != nullptr && giveUp()) {
                return WriteEnd::cut;
            }
            continue;  // a signal before anything moved; the break flag is looked at later
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Waking for a signal is no failure either; the write tells.
            if (io.waitWritable(fd) >= 0 || errno == EINTR) {
                continue;
            }
        }
        return WriteEnd::gone;
    }
    return WriteEnd::complete;
}

WriteEnd writeNow(TerminalIo& io, int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = io.write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return WriteEnd::cut;
        } else {
            return WriteEnd::gone;
        }
    }
    return WriteEnd::complete;
}

}  // namespace kadlemor
