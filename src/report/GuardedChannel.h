#pragma once

#include <string>
#include <string_view>

#include "console/IoStatus.h"
#include "console/OutputChannel.h"

namespace kadlemor {

// What the result file and the printer share. Text and line ends go on only
// while the shared I/O status is ok; a failure sets it to failed and keeps
// the system's words for the first one.
// OutputChannel is a virtual base, so that a channel can also be a Printer.
class GuardedChannel : public virtual OutputChannel {
public:
    GuardedChannel(const GuardedChannel&) = delete;
    GuardedChannel& operator=(const GuardedChannel&) = delete;

    void writeText(std::string_view text) final;
    void endLine() final;

    // The system's words for the first failure, empty while there was none.
    const std::string& failureReason() const { return reason_; }

protected:
    explicit GuardedChannel(IoStatus& status) : status_(status) {}
    ~GuardedChannel() = default;

    bool failed() const { return status_ == IoStatus::failed; }
    // Marks the channel failed; where it failed before, the first reason
    // is kept.
    void fail(std::string reason);
    // Marks the channel failed with a reason that replaces any kept: for a
    // verdict that explains the failures before it.
    void failInstead(std::string reason);

private:
    virtual void takeText(std::string_view text) = 0;
    virtual void takeLineEnd() = 0;

    IoStatus& status_;
    std::string reason_;
};

}  // namespace kadlemor
