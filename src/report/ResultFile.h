#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/UniqueFd.h"
#include "report/GuardedChannel.h"
#include "report/WriteCall.h"

namespace kadlemor {

// The result file "vysledek.txt" in the current directory, written through
// a 128-byte buffer. It is replaced whole or not at all: the text goes to a
// new file beside it, which takes the name only once every byte is on the
// disk. Failures set the shared read status; while it is failed text and
// line ends are dropped, and the old file stays as it was.
class ResultFile final : public GuardedChannel {
public:
    static constexpr std::string_view fileName = "vysledek.txt";
    static constexpr std::size_t bufferSize = 128;

    // Finds the file to replace (a symbolic link leads to its target) and
    // starts the new one beside it, whatever the status is. A name that is
    // not a regular file is refused without being opened.
    explicit ResultFile(ReadStatus& status, WriteCall write = {});
    // An unfinished new file is removed.
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Writes out what the buffer holds, flushes the new file to the disk and
    // puts it in the old one's place while the status is ok; otherwise
    // removes it.
    void close();

private:
    void takeText(std::string_view text) override;
    void takeLineEnd() override;
    void put(std::string_view bytes);
    void flush();
    void discard();

    UniqueFd fd_;
    std::string target_;
    std::string temporary_;
    std::array<char, bufferSize> buffer_{};
    std::size_t used_ = 0;
};

}  // namespace kadlemor
