/*
 * Forwards output to the derived channel until the shared status is failed, by this channel or
 * another user of it, then drops it.
 */
#include "report/GuardedChannel.h"

#include <utility>

namespace kadlemor {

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
    status_ = IoStatus::failed;
    if (reason_.empty()) {
        reason_ = std::move(reason);
    }
}

void GuardedChannel::failInstead(std::string reason) {
    // Needed because fail() keeps a reason that is not empty.
    reason_.clear();
    fail(std::move(reason));
}

}  // namespace kadlemor
