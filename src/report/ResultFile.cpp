#include "report/ResultFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "console/SystemReason.h"

namespace kadlemor {

namespace {

// As many links as the kernel follows in one path.
constexpr int linkLimit = 40;
constexpr int nameAttempts = 100;
constexpr std::string_view notRegular = "Not a regular file";

struct Target {
    std::string path;
    bool exists = false;
    mode_t mode = 0;
};

// The directory part of a path with its slash; empty for a bare name.
std::string directoryOf(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// Follows the links from the name to where the text must go. Looks at every
// name without opening it, so a FIFO cannot hold the dialogue up. Empty
// where the file may be replaced (or made), else why not.
std::string resolve(Target& target) {
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(target.path.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return {};
            }
            return systemReason(errno);
        }
        if (S_ISLNK(info.st_mode)) {
            if (links == linkLimit) {
                return systemReason(ELOOP);
            }
            std::array<char, PATH_MAX> link{};
            ssize_t n = ::readlink(target.path.c_str(), link.data(), link.size());
            if (n < 0) {
                return systemReason(errno);
            }
            if (n == 0 || static_cast<std::size_t>(n) == link.size()) {
                return systemReason(n == 0 ? ENOENT : ENAMETOOLONG);
            }
            std::string next(link.data(), static_cast<std::size_t>(n));
            target.path = next.front() == '/' ? next : directoryOf(target.path) + next;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            return systemReason(EISDIR);
        }
        if (!S_ISREG(info.st_mode)) {
            return std::string(notRegular);
        }
        // A write-protected file stays protected, as it would against an
        // open for writing.
        if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
            return systemReason(errno);
        }
        target.exists = true;
        target.mode = info.st_mode & 07777;
        return {};
    }
}

std::uint64_t randomBits(int attempt) {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) {
        return bits;
    }
    // Uniqueness comes from the exclusive creation; this only spreads the tries.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    bits = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
           (static_cast<std::uint64_t>(::getpid()) << 40);
    return bits ^ (static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15ULL);
}

// A new file that no one else has, beside the target: ".vysledek.txt.XXXXXX",
// with the mode a plain create would give it. Its name into `temporary`.
UniqueFd createBeside(const std::string& target, std::string& temporary) {
    constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t slash = target.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::string prefix = target.substr(0, base) + "." + target.substr(base) + ".";
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        std::uint64_t bits = randomBits(attempt);
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) {
            name += letters[bits % letters.size()];
            bits /= letters.size();
        }
        // Not tried again after EINTR: only the break key interrupts, and the
        // console acts on it at its next write.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary = std::move(name);
            return UniqueFd(fd);
        }
        if (errno != EEXIST) {
            return UniqueFd();
        }
    }
    errno = EEXIST;
    return UniqueFd();
}

}  // namespace

ResultFile::ResultFile(ReadStatus& status, WriteCall write)
    : GuardedChannel(status, std::move(write)) {
    Target target{std::string(fileName)};
    if (std::string reason = resolve(target); !reason.empty()) {
        fail(std::move(reason));
        return;
    }
    target_ = target.path;
    fd_ = createBeside(target_, temporary_);
    if (!fd_) {
        failWithError(errno);
        return;
    }
    if (target.exists && ::fchmod(fd_.get(), target.mode) != 0) {
        failWithError(errno);
        discard();
    }
}

ResultFile::~ResultFile() { discard(); }

void ResultFile::takeText(std::string_view text) { put(text); }

void ResultFile::takeLineEnd() { put("\r\n"); }

void ResultFile::close() {
    if (!fd_) {
        return;
    }
    if (!failed()) {
        flush();
    }
    used_ = 0;
    if (!failed() && ::fsync(fd_.get()) != 0) {
        failWithError(errno);
    }
    // No retry after EINTR: on Linux the descriptor is gone either way.
    if (fd_.reset() != 0) {
        failWithError(errno);
    }
    if (!failed() && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        failWithError(errno);
    }
    if (failed()) {
        discard();
    } else {
        temporary_.clear();
    }
}

void ResultFile::put(std::string_view bytes) {
    while (!bytes.empty() && !failed()) {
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
    if (used_ > 0) {
        if (!fd_) {
            failWithError(EBADF);
        } else {
            writeAll(fd_.get(), std::string_view(buffer_.data(), used_));
        }
    }
    used_ = 0;
}

void ResultFile::discard() {
    fd_.reset();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace kadlemor
