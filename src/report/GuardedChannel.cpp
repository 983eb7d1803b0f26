#include "report/GuardedChannel.h"

#include <cerrno>
#include <utility>

#include "terminal/SystemReason.h"

namespace kadlemor {

GuardedChannel::GuardedChannel(ReadStatus& status, WriteCall write)
    : status_(status), write_(write ? std::move(write) : WriteCall(systemWrite)) {}

void GuardedChannel::writeText(std::string_view text) {
    if (!failed()) {
        takeText(text);
    }
}

void GuardedChannel::endLine() {
    if (!failed()) {
        takeLineEnd();
    }
}

void GuardedChannel::fail(std::string reason) {
    status_ = ReadStatus::failed;
    if (reason_.empty()) {
        reason_ = std::move(reason);
    }
}

void GuardedChannel::failWithError(int error) { fail(systemReason(error)); }

void GuardedChannel::failInstead(std::string reason) {
    reason_.clear();
    fail(std::move(reason));
}

int GuardedChannel::writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write_(fd, bytes.data(), bytes.size());
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            failWithError(error);
            return error;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace kadlemor
