#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "console/Console.h"
#include "console/OutputChannel.h"

namespace kadlemor {

// One call of write(2); tests put their own in its place.
using WriteCall = std::function<ssize_t(int fd, const char* data, std::size_t size)>;

// The result file "vysledek.txt" in the current directory, written through
// a 128-byte buffer. Failures set the shared read status; while it is failed
// text and line ends are dropped.
class ResultFile final : public OutputChannel {
public:
    static constexpr std::string_view fileName = "vysledek.txt";
    static constexpr std::size_t bufferSize = 128;

    // Creates the file or empties it, whatever the status is.
    explicit ResultFile(ReadStatus& status, WriteCall write = {});
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    void writeText(std::string_view text) override;
    void endLine() override;
    // Writes out what the buffer holds and closes the file.
    void close();

    // The system's words for the first failure, empty while there was none.
    const std::string& failureReason() const { return reason_; }

private:
    void put(std::string_view bytes);
    void flush();
    void fail(int error);

    ReadStatus& status_;
    WriteCall write_;
    int fd_ = -1;
    std::array<char, bufferSize> buffer_{};
    std::size_t used_ = 0;
    std::string reason_;
};

}  // namespace kadlemor
