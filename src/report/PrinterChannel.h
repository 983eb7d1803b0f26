#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "console/Console.h"
#include "console/OutputChannel.h"
#include "questionnaire/TestRun.h"
#include "report/ResultFile.h"

namespace kadlemor {

// The first parallel printer ("LPT1"): the device /dev/lp0 where it can be
// opened, otherwise the print spooler through `lp -o raw`. Every line end
// hands the line on in one write. A failure sets the shared read status;
// while it is failed text and line ends are dropped.
class PrinterChannel final : public RunMember, public OutputChannel {
public:
    static constexpr std::string_view firstParallelPrinter = "/dev/lp0";

    // Opens the device without waiting for it and sends nothing. Also makes
    // a spooler that quits early a write error instead of SIGPIPE.
    explicit PrinterChannel(ReadStatus& status,
                            std::string devicePath = std::string(firstParallelPrinter),
                            WriteCall write = {});
    ~PrinterChannel() override;
    PrinterChannel(const PrinterChannel&) = delete;
    PrinterChannel& operator=(const PrinterChannel&) = delete;

    void writeText(std::string_view text) override;
    void endLine() override;
    // The end of one printout. The device stays open; the spooler gets the
    // end of its input and is waited for, and its exit status decides.
    void finishPrintout();

    bool usesDevice() const { return device_ >= 0; }
    // The system's words for the first failure, empty while there was none.
    const std::string& failureReason() const { return reason_; }

private:
    bool startSpooler();
    void send(std::string_view bytes);
    void fail(std::string reason);

    ReadStatus& status_;
    WriteCall write_;
    int device_ = -1;
    int spoolerInput_ = -1;
    pid_t spooler_ = -1;
    std::string line_;
    std::string reason_;
};

}  // namespace kadlemor
