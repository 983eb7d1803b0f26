#pragma once

#include <cstddef>
#include <functional>
#include <utility>

#include "posix/SystemIo.h"

namespace kadlemor::testing {

// The system's own calls, but for write, which is the test's: it may record
// the bytes, look at the screen meanwhile, or fail as the test likes.
class WriteStandIn final : public SystemIo {
public:
    using Write = std::function<ssize_t(int fd, const char* bytes, std::size_t length)>;

    explicit WriteStandIn(Write write) : write_(std::move(write)) {}

    ssize_t read(int fd, char* bytes, std::size_t length) override {
        return systemIo().read(fd, bytes, length);
    }
    ssize_t write(int fd, const char* bytes, std::size_t length) override {
        return write_(fd, bytes, length);
    }

private:
    Write write_;
};

}  // namespace kadlemor::testing
