#include "system/PosixFileReplacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "posix/Leftovers.h"
#include "posix/SystemReason.h"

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

// Walks the name one component at a time, as the kernel would, so that
// every link on the way meets the rule for shared directories: the name's
// own links and every directory of a link's text that is itself a link. A
// link's text takes the link's place in what is left of the path, read from
// the directory the link stands in. Looks at every name without opening it,
// so a FIFO cannot hold the dialogue up. Returns empty where the file may be
// replaced (or made), otherwise the reason it may not.
std::string resolve(Target& target, std::string_view name) {
    target.directory = openDirectory(AT_FDCWD, ".");
    if (!target.directory) {
        return systemReason(errno);
    }
    std::string rest(name);
    std::string text;
    for (int links = 0;;) {
        if (!rest.empty() && rest.front() == '/') {
            UniqueFd root = openDirectory(AT_FDCWD, "/");
            if (!root) {
                return systemReason(errno);
            }
            target.directory = std::move(root);
            rest.erase(0, rest.find_first_not_of('/'));
        }
        const std::size_t slash = rest.find('/');
        const bool last = slash == std::string::npos;
        const std::string part = rest.substr(0, slash);
        rest.erase(0, last ? rest.size() : slash);
        rest.erase(0, rest.find_first_not_of('/'));
        if (part.empty() || part == ".") {
            if (last) {
                return systemReason(EISDIR);  // the path ends in a directory
            }
            continue;
        }
        struct stat info {};
        if (::fstatat(target.directory.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (last && errno == ENOENT) {
                target.name = part;
                return {};
            }
            return systemReason(errno);
        }
        if (S_ISLNK(info.st_mode)) {
            if (links == linkLimit) {
                return systemReason(ELOOP);
            }
            ++links;
            struct stat directory {};
            if (::fstat(target.directory.get(), &directory) != 0) {
                return systemReason(errno);
            }
            if (!mayFollow(info, directory)) {
                return systemReason(EACCES);
            }
            if (!readLink(target.directory.get(), part, info, text)) {
                return systemReason(errno);
            }
            rest = last ? text : text + "/" + rest;
            continue;
        }
        if (!last) {
            if (!S_ISDIR(info.st_mode)) {
                return systemReason(ENOTDIR);
            }
            // Not followed, should a link have taken the directory's place
            // since the look.
            UniqueFd next(::openat(target.directory.get(), part.c_str(),
                                   lookupOnly | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next) {
                return systemReason(errno);
            }
            target.directory = std::move(next);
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
        if (::faccessat(target.directory.get(), part.c_str(), W_OK, AT_EACCESS) != 0) {
            return systemReason(errno);
        }
        target.name = part;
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

#if defined(__linux__)
// A file system without extended attributes, or an attribute the program
// may not read or set (another's namespace, a label only the system sets),
// is no failure: the file keeps what it can.
bool refused(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EACCES ||
           error == EINVAL || error == ENODATA || error == ERANGE;
}

// The attributes' names, or their values, read through `get` into a buffer
// that grows while the attributes grow meanwhile; false with errno set.
template <typename Get>
bool readAttribute(Get get, std::vector<char>& bytes) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = get(nullptr, 0);
        if (size < 0) {
            return false;
        }
        bytes.resize(static_cast<std::size_t>(size));
        size = get(bytes.data(), bytes.size());
        if (size >= 0) {
            bytes.resize(static_cast<std::size_t>(size));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
    return false;
}

// Copies the old file's extended attributes to the new one, the access
// control list (system.posix_acl_access) among them, so that those who may
// use the file now still may. The old file is reached through the
// directory's descriptor, without being opened or followed.
std::string copyAttributes(int directory, const std::string& name, int to) {
    const std::string path = "/proc/self/fd/" + std::to_string(directory) + "/" + name;
    std::vector<char> names;
    if (!readAttribute([&](char* room, std::size_t size) { return ::llistxattr(path.c_str(), room, size); },
                       names)) {
        // Without the process's own list of files (no /proc) the attributes
        // cannot be reached, which is the same as having none.
        return refused(errno) || errno == ENOENT ? std::string() : systemReason(errno);
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* attribute = names.data() + at;
        at += std::strlen(attribute) + 1;
        if (!readAttribute([&](char* room, std::size_t size) {
                return ::lgetxattr(path.c_str(), attribute, room, size);
            }, value)) {
            if (refused(errno)) {
                continue;
            }
            return systemReason(errno);
        }
        if (::fsetxattr(to, attribute, value.data(), value.size(), 0) != 0 && !refused(errno)) {
            return systemReason(errno);
        }
    }
    return {};
}

#else
// Only Linux has this interface to extended attributes; the page's file
// system has none to keep.
std::string copyAttributes(int, const std::string&, int) { return {}; }
#endif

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
    Leftovers::noteTemporaryFile(directory_.get(), temporary_.c_str());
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
    Leftovers::forgetTemporaryFile();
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
        // After the owner, whose change would clear a file capability, and
        // before the permissions, which then agree with the list's mask.
        if (std::string reason = copyAttributes(directory_.get(), target_, fd_.get()); !reason.empty()) {
            return reason;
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
        Leftovers::forgetTemporaryFile();
        ::unlinkat(directory_.get(), temporary_.c_str(), 0);
        temporary_.clear();
    }
}

}  // namespace kadlemor
