#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "terminal/UniqueFd.h"
#include "report/GuardedChannel.h"
#include "report/WriteCall.h"

namespace kadlemor {

// The result file "vysledek.txt" in the current directory, written through
// a 128-byte buffer. It is replaced whole or not at all: the text goes to a
// new file beside it, private to its owner while written, which takes the
// name (and the old file's permissions and owner) only once every byte is on
// the disk. Failures set the shared read status; while it is failed text and
// line ends are dropped, and the old file stays as it was. An ending signal
// meanwhile removes the new file.
class ResultFile final : public GuardedChannel {
public:
    static constexpr std::string_view fileName = "vysledek.txt";
    static constexpr std::size_t bufferSize = 128;

    // Finds the file to replace (a symbolic link leads to its target, under
    // the kernel's rules for links in shared directories) and starts the new
    // one beside it, whatever the status is. A name that is not a regular
    // file is refused without being opened.
    explicit ResultFile(ReadStatus& status, WriteCall write = {});
    // An unfinished new file is removed.
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Writes out what the buffer holds, flushes the new file to the disk and
    // puts it in the old one's place while the status is ok, then flushes the
    // directory; otherwise removes it.
    void close();

private:
    void takeText(std::string_view text) override;
    void takeLineEnd() override;
    void put(std::string_view bytes);
    void flush();
    // The old file's permissions and owner, or those of a plain create.
    void takeOverAttributes();
    void discard();

    UniqueFd fd_;
    // The directory of the target, where the new file is made beside it.
    UniqueFd directory_;
    std::string target_;
    std::string temporary_;
    bool replacing_ = false;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    std::array<char, bufferSize> buffer_{};
    std::size_t used_ = 0;
};

}  // namespace kadlemor
