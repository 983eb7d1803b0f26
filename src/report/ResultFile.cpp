#include "report/ResultFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "report/SystemReason.h"

namespace kadlemor {

ResultFile::ResultFile(ReadStatus& status, WriteCall write)
    : status_(status), write_(std::move(write)) {
    if (!write_) {
        write_ = [](int fd, const char* data, std::size_t size) { return ::write(fd, data, size); };
    }
    // Not opened again after EINTR: only the break key interrupts (the other
    // signals end the program), and an open that can block at all (a FIFO
    // of that name) would block again and leave the break key unanswered.
    // The console acts on the break at its next write.
    const std::string name(fileName);
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        fail(errno);
    }
}

ResultFile::~ResultFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void ResultFile::writeText(std::string_view text) {
    if (status_ == ReadStatus::failed) {
        return;
    }
    put(text);
}

void ResultFile::endLine() {
    if (status_ == ReadStatus::failed) {
        return;
    }
    put("\r\n");
}

void ResultFile::close() {
    if (fd_ < 0) {
        return;
    }
    if (status_ == ReadStatus::ok) {
        flush();
    }
    used_ = 0;
    // No retry after EINTR: on Linux the descriptor is gone either way.
    if (::close(fd_) != 0) {
        fail(errno);
    }
    fd_ = -1;
}

void ResultFile::put(std::string_view bytes) {
    while (!bytes.empty() && status_ == ReadStatus::ok) {
        std::size_t room = buffer_.size() - used_;
        std::size_t n = bytes.size() < room ? bytes.size() : room;
        bytes.copy(buffer_.data() + used_, n);
        used_ += n;
        bytes.remove_prefix(n);
        if (used_ == buffer_.size()) {
            flush();
        }
    }
}

void ResultFile::flush() {
    std::size_t done = 0;
    while (done < used_) {
        if (fd_ < 0) {
            fail(EBADF);
            break;
        }
        ssize_t n = write_(fd_, buffer_.data() + done, used_ - done);
        if (n < 0) {
            // EINTR too, as at the open.
            fail(errno);
            break;
        }
        if (n == 0) {
            fail(ENOSPC);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    used_ = 0;
}

void ResultFile::fail(int error) {
    status_ = ReadStatus::failed;
    if (reason_.empty()) {
        reason_ = systemReason(error);
    }
}

}  // namespace kadlemor
