#pragma once

#include <string>
#include <string_view>

#include "report/GuardedChannel.h"
#include "report/Printer.h"

namespace kadlemor {

// The first parallel printer ("LPT1"): the port where the machine has one,
// opened at the start; else the default printer through the Windows
// spooler, the same bytes sent RAW as one document per printout. Every line
// end hands the line on in one write. A failure sets the shared read status
// and keeps the system's reason; while it is failed, text and line ends are
// dropped.
class WindowsPrinter final : public GuardedChannel, public Printer {
public:
    // `port` names the device tried first; empty: none, the spooler only.
    explicit WindowsPrinter(IoStatus& status, std::wstring port = L"\\\\.\\LPT1");
    ~WindowsPrinter();
    WindowsPrinter(const WindowsPrinter&) = delete;
    WindowsPrinter& operator=(const WindowsPrinter&) = delete;

    void finishPrintout() override;
    const std::string& failureReason() const override { return GuardedChannel::failureReason(); }

    bool usesPort() const { return port_ != nullptr; }

private:
    void takeText(std::string_view text) override;
    void takeLineEnd() override;
    bool startDocument();
    void send(std::string_view bytes);
    void endDocument(bool keep);

    void* port_ = nullptr;     // the port's file handle
    void* printer_ = nullptr;  // the spooler's printer handle, while printing
    bool pageStarted_ = false;
    std::string line_;
};

}  // namespace kadlemor
