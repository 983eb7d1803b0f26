#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "report/GuardedChannel.h"
#include "report/Printer.h"
#include "posix/SystemIo.h"
#include "posix/UniqueFd.h"

namespace kadlemor {

// The first parallel printer ("LPT1"): the device /dev/lp0 where it can be
// opened, otherwise the print spooler through `lp -o raw`. Every line end
// hands the line on in one write. A failure sets the shared I/O status;
// while it is failed text and line ends are dropped.
//
// The process must ignore SIGPIPE, so that a spooler that quits early makes
// a write fail instead of ending the program, and must leave SIGCHLD at its
// default, so that the spooler's exit status can be waited for.
class PrinterChannel final : public GuardedChannel, public Printer {
public:
    static constexpr std::string_view firstParallelPrinter = "/dev/lp0";

    // Opens the device without waiting for it and sends nothing. Every
    // write goes through `io`, which must outlive the channel.
    explicit PrinterChannel(IoStatus& status,
                            std::string devicePath = std::string(firstParallelPrinter),
                            SystemIo& io = systemIo());
    ~PrinterChannel();
    PrinterChannel(const PrinterChannel&) = delete;
    PrinterChannel& operator=(const PrinterChannel&) = delete;

    // The end of one printout. The device stays open; the spooler gets the
    // end of its input and is waited for, and its exit status decides.
    void finishPrintout() override;
    const std::string& failureReason() const override { return GuardedChannel::failureReason(); }

    bool usesDevice() const { return static_cast<bool>(device_); }

private:
    void takeText(std::string_view text) override;
    void takeLineEnd() override;
    bool startSpooler();
    void send(std::string_view bytes);
    // After the break key the spooler gets SIGTERM, and SIGKILL a second
    // later, and is reaped.
    pid_t endSpooler(int& result, int& error);

    SystemIo& io_;
    UniqueFd device_;
    UniqueFd spoolerInput_;
    pid_t spooler_ = -1;
    // Set when the break key cut a write or the wait short.
    bool interrupted_ = false;
    std::string line_;
};

}  // namespace kadlemor
