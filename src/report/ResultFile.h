#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "report/FileReplacement.h"
#include "report/GuardedChannel.h"

namespace kadlemor {

// The result file "vysledek.txt" in the current directory, written through
// a 128-byte buffer into a replacement that takes the old file's place only
// once every byte is in it. Failures set the shared I/O status; while it is
// failed text and line ends are dropped, and the old file stays as it was.
class ResultFile final : public GuardedChannel {
public:
    static constexpr std::string_view fileName = "vysledek.txt";
    static constexpr std::size_t bufferSize = 128;

    // Begins the replacement, whatever the status is.
    ResultFile(IoStatus& status, FileReplacement& replacement);
    // An unfinished replacement is discarded.
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Writes out what the buffer holds and commits the replacement while the
    // status is ok; otherwise discards it.
    void close();

private:
    void takeText(std::string_view text) override;
    void takeLineEnd() override;
    void put(std::string_view bytes);
    void flush();

    FileReplacement& replacement_;
    bool open_ = false;
    std::array<char, bufferSize> buffer_{};
    std::size_t used_ = 0;
};

}  // namespace kadlemor
