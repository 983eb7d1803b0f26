#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "report/FileReplacement.h"
#include "posix/SystemIo.h"
#include "posix/UniqueFd.h"

namespace kadlemor {

// A file in the current directory replaced whole on the disk: the bytes go
// to a new file beside it, private to its owner while written, which takes
// the name (and the old file's permissions, owner, access control list and
// extended attributes) only once every byte is on the disk, the directory
// flushed after. A symbolic link leads to its target, under the kernel's
// rules for links in shared directories, applied to every link on the way;
// a name that is not a regular file is refused without being opened. An
// ending signal meanwhile removes the new file.
class PosixFileReplacement final : public FileReplacement {
public:
    // Every write goes through `io`, which must outlive the replacement.
    explicit PosixFileReplacement(SystemIo& io = systemIo()) : io_(io) {}
    ~PosixFileReplacement() { discard(); }
    PosixFileReplacement(const PosixFileReplacement&) = delete;
    PosixFileReplacement& operator=(const PosixFileReplacement&) = delete;

    std::string begin(std::string_view name) override;
    std::string write(std::string_view bytes) override;
    // Gives the new file the old one's permissions, owner and extended
    // attributes (or the permissions of a plain create), flushes it to the
    // disk and renames it over the old one, then flushes the directory so
    // that the rename lasts too.
    std::string commit() override;
    void discard() override;

private:
    std::string takeOverAttributes();

    SystemIo& io_;
    UniqueFd fd_;
    // The directory of the target, where the new file is made beside it.
    UniqueFd directory_;
    std::string target_;
    std::string temporary_;
    bool replacing_ = false;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

}  // namespace kadlemor
