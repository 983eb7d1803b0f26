#include "system/PosixFileReplacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "terminal/SignalHandlers.h"
#include "terminal/SystemReason.h"

namespace kadlemor {

namespace {

// The kernel follows no more links than this in one path, and neither do we.
constexpr int linkLimit = 40;
constexpr int nameAttempts = 100;
// A link text longer than any path the kernel takes is refused.
constexpr std::size_t longestLink = 64 * 1024;
constexpr std::string_view notRegular = "neni obycejny soubor";

// A directory to look names up in; nothing is read from it.
#ifdef O_PATH
constexpr int lookupOnly = O_PATH;
#else
constexpr int lookupOnly = O_RDONLY;
#endif

UniqueFd openDirectory(int from, const std::string& path) {
    return UniqueFd(::openat(from, path.c_str(), lookupOnly | O_DIRECTORY | O_CLOEXEC));
}

// The kernel's rule for links in shared directories (protected_symlinks),
// kept whatever the machine's setting: in a sticky world-writable directory
// a link is followed only where it belongs to the user or to the
// directory's owner, so no one can plant a link there that makes the
// program overwrite a file of its user's.
bool mayFollow(const struct stat& link, const struct stat& directory) {
    if (link.st_uid == ::geteuid()) {
        return true;
    }
    if ((directory.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) {
        return true;
    }
    return link.st_uid == directory.st_uid;
}

// Reads the link's text into a buffer on the heap that grows as needed;
// false with errno set.
bool readLink(int directory, const std::string& name, const struct stat& info, std::string& text) {
    std::size_t size = static_cast<std::size_t>(info.st_size) + 1;
    for (; size <= longestLink; size *= 2) {
        text.assign(size, '\0');
        const ssize_t n = ::readlinkat(directory, name.c_str(), text.data(), text.size());
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            errno = ENOENT;
            return false;
        }
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return true;
        }
    }
    errno = ENAMETOOLONG;
    return false;
}

struct Target {
    UniqueFd directory;
    std::string name;
    bool exists = false;
    struct stat info {};
};

// Follows the links from the name to where the text must go: each link of
// the name itself is read relative to the directory it stands in, and the
// kernel resolves every directory on the way. Looks at every name without
// opening it, so a FIFO cannot hold the dialogue up. Returns empty where the
// file may be replaced (or made), otherwise the reason it may not.
std::string resolve(Target& target, std::string_view name) {
    target.directory = openDirectory(AT_FDCWD, ".");
    target.name = std::string(name);
    if (!target.directory) {
        return systemReason(errno);
    }
    std::string text;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::fstatat(target.directory.get(), target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT ? std::string() : systemReason(errno);
        }
        if (S_ISLNK(info.st_mode)) {
            if (links == linkLimit) {
                return systemReason(ELOOP);
            }
            struct stat directory {};
            if (::fstat(target.directory.get(), &directory) != 0) {
                return systemReason(errno);
            }
            if (!mayFollow(info, directory)) {
                return systemReason(EACCES);
            }
            if (!readLink(target.directory.get(), target.name, info, text)) {
                return systemReason(errno);
            }
            const std::size_t slash = text.rfind('/');
            if (slash != std::string::npos) {
                UniqueFd next = openDirectory(target.directory.get(), text.substr(0, slash + 1));
                if (!next) {
                    return systemReason(errno);
                }
                target.directory = std::move(next);
                text.erase(0, slash + 1);
            }
            if (text.empty()) {
                return systemReason(EISDIR);  // the link names a directory
            }
            target.name = text;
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
        if (::faccessat(target.directory.get(), target.name.c_str(), W_OK, AT_EACCESS) != 0) {
            return systemReason(errno);
        }
        target.exists = true;
        target.info = info;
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
// readable by its owner alone while it is written. Its name goes into
// `temporary`.
UniqueFd createBeside(int directory, const std::string& target, std::string& temporary) {
    constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string prefix = "." + target + ".";
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        std::uint64_t bits = randomBits(attempt);
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) {
            name += letters[bits % letters.size()];
            bits /= letters.size();
        }
        // Not tried again after EINTR: only the break key interrupts, and the
        // console acts on it at its next write.
        int fd = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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

// The permissions a plain create would give a new file.
mode_t createMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

std::string PosixFileReplacement::begin(std::string_view name) {
    discard();
    Target target;
    if (std::string reason = resolve(target, name); !reason.empty()) {
        return reason;
    }
    directory_ = std::move(target.directory);
    target_ = std::move(target.name);
    replacing_ = target.exists;
    if (replacing_) {
        mode_ = target.info.st_mode & 07777;
        owner_ = target.info.st_uid;
        group_ = target.info.st_gid;
    } else {
        mode_ = createMode();
    }
    fd_ = createBeside(directory_.get(), target_, temporary_);
    if (!fd_) {
        return systemReason(errno);
    }
    SignalHandlers::noteTemporaryFile(directory_.get(), temporary_.c_str());
    return {};
}

std::string PosixFileReplacement::write(std::string_view bytes) {
    if (!fd_) {
        return systemReason(EBADF);
    }
    // Not tried again after EINTR: only the break key interrupts, and the
    // console acts on it at its next write.
    if (writeAll(io_, fd_.get(), bytes, Interruption::fails) != WriteEnd::complete) {
        return systemReason(errno);
    }
    return {};
}

std::string PosixFileReplacement::commit() {
    if (!fd_) {
        return systemReason(EBADF);
    }
    std::string reason = takeOverAttributes();
    if (reason.empty() && ::fsync(fd_.get()) != 0) {
        reason = systemReason(errno);
    }
    // No retry after EINTR: on Linux the descriptor is gone either way.
    if (fd_.reset() != 0 && reason.empty()) {
        reason = systemReason(errno);
    }
    if (reason.empty() &&
        ::renameat(directory_.get(), temporary_.c_str(), directory_.get(), target_.c_str()) != 0) {
        reason = systemReason(errno);
    }
    if (!reason.empty()) {
        return reason;  // the new file stays for discard
    }
    SignalHandlers::forgetTemporaryFile();
    temporary_.clear();
    // The rename itself must reach the disk too. A directory that cannot be
    // opened for reading, or a file system that cannot flush one, is left
    // as it is.
    UniqueFd syncable(::openat(directory_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (syncable && ::fsync(syncable.get()) != 0 && errno != EINVAL) {
        return systemReason(errno);
    }
    return {};
}

std::string PosixFileReplacement::takeOverAttributes() {
    if (replacing_) {
        // The owner is carried over where the program may: root keeps
        // another user's file theirs, a user keeps a group they belong to,
        // and otherwise the file is the user's own. Ownership goes first,
        // because a change of owner clears the set-user-ID bits.
        if (::fchown(fd_.get(), owner_, group_) != 0) {
            // A group the user is not in leaves the file in the user's own
            // group, which is no failure.
            const int groupKept = ::fchown(fd_.get(), static_cast<uid_t>(-1), group_);
            static_cast<void>(groupKept);
        }
    }
    if (::fchmod(fd_.get(), mode_) != 0) {
        return systemReason(errno);
    }
    return {};
}

void PosixFileReplacement::discard() {
    fd_.reset();
    if (!temporary_.empty()) {
        SignalHandlers::forgetTemporaryFile();
        ::unlinkat(directory_.get(), temporary_.c_str(), 0);
        temporary_.clear();
    }
}

}  // namespace kadlemor
