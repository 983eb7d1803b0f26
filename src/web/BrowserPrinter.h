#pragma once

#include <string>
#include <string_view>

#include "report/GuardedChannel.h"
#include "report/Printer.h"
#include "web/Host.h"

namespace kadlemor {

// The printout in a browser: the lines are gathered and shown at the end of
// the printout, as their Unicode glyphs, in the page's print dialog. The
// browser does not say whether the user printed, so the printout counts as
// done once the dialog was opened; a dialog that cannot be opened is a
// failed printout, with the page's words for why.
class BrowserPrinter final : public GuardedChannel, public Printer {
public:
    BrowserPrinter(IoStatus& status, Host& host);

    void finishPrintout() override;
    const std::string& failureReason() const override { return GuardedChannel::failureReason(); }

private:
    void takeText(std::string_view text) override;
    void takeLineEnd() override;

    Host& host_;
    // The printout so far, in code page 437, each line ended by CR LF.
    std::string bytes_;
};

// Turns the printout's code-page-437 lines into the text of a page: each byte
// becomes its Unicode glyph in UTF-8, each CR LF a single LF.
std::string printoutText(std::string_view bytes);

}  // namespace kadlemor
