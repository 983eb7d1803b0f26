#include "report/ResultOffers.h"

#include <string>

#include "console/Colours.h"
#include "console/WriteLine.h"
#include "report/ResultFile.h"

namespace kadlemor {

namespace {

// Takes the status the channel left behind, so that the console writes
// again, and tells the user how it went.
void reportOutcome(Console& console, std::string_view success, std::string_view failure,
                   const std::string& reason) {
    if (console.takeIoStatus() == IoStatus::ok) {
        writeLine(console, success);
    } else if (reason.empty()) {
        writeLine(console, failure);
    } else {
        writeLine(console, std::string(failure) + " (" + reason + ")");
    }
    console.setColour(blinkingLightRed);
    writeLine(console, continuePrompt);
    console.setColour(white);
    console.waitForKey();
}

}  // namespace

void writeResultFile(const ResultReport& report, Console& console, FileReplacement& replacement) {
    // The screen is up to date while the file system may keep us waiting.
    console.flush();
    ResultFile file(console.status(), replacement);
    for (std::string_view line : fileWarningLines) {
        writeLine(file, line);
    }
    file.endLine();
    report.writeDocument(file);
    file.close();
    reportOutcome(console, fileWrittenNotice, fileFailedNotice, file.failureReason());
}

void printResult(const ResultReport& report, Printer& printer, Console& console) {
    // The screen is up to date while the printer may keep us waiting.
    console.flush();
    report.writeDocument(printer);
    printer.finishPrintout();
    reportOutcome(console, printingNotice, printFailedNotice, printer.failureReason());
}

}  // namespace kadlemor
