#include "report/ResultSteps.h"

#include <memory>
#include <string>

#include "questionnaire/TestRun.h"
#include "report/ResultOffers.h"

namespace kadlemor {

namespace {

void writeLine(Console& console, std::string_view text) {
    console.writeText(text);
    console.endLine();
}

// Takes the status the channel left behind, so that the console writes
// again, and tells the user how it went.
void reportOutcome(Console& console, std::string_view success, std::string_view failure,
                   const std::string& reason) {
    if (console.takeReadStatus() == ReadStatus::ok) {
        writeLine(console, success);
    } else if (reason.empty()) {
        writeLine(console, failure);
    } else {
        writeLine(console, std::string(failure) + " (" + reason + ")");
    }
    console.setColour(28);
    writeLine(console, continuePrompt);
    console.setColour(15);
    console.waitForKey();
}

}  // namespace

void writeResultFile(const ResultReport& report, Console& console) {
    ResultFile file(console.status());
    for (std::string_view line : fileWarningLines) {
        file.writeText(line);
        file.endLine();
    }
    file.endLine();
    report.writeDocument(file);
    file.close();
    reportOutcome(console, fileWrittenNotice, fileFailedNotice, file.failureReason());
}

void printResult(const ResultReport& report, PrinterChannel& printer, Console& console) {
    report.writeDocument(printer);
    printer.finishPrintout();
    reportOutcome(console, printingNotice, printFailedNotice, printer.failureReason());
}

void offerResultFile(QuestionEngine& engine, Console& console, std::int16_t total) {
    if (engine.askYesNo(fileOfferPrompt) == 'A') {
        writeResultFile(ResultReport(total), console);
    }
}

void offerPrintout(QuestionEngine& engine, Console& console, PrinterChannel& printer,
                   std::int16_t total) {
    console.endLine();
    if (engine.askYesNo(printOfferPrompt) == 'A') {
        printResult(ResultReport(total), printer, console);
    }
}

void addResultSteps(TestRun& run) {
    PrinterChannel& printer = run.adopt(std::make_unique<PrinterChannel>(run.console().status()));
    run.setClosingStep(ClosingPlace::fileOffer, [&run] {
        offerResultFile(run.engine(), run.console(), run.scoreSheet().total());
    });
    run.setClosingStep(ClosingPlace::printOffer, [&run, &printer] {
        offerPrintout(run.engine(), run.console(), printer, run.scoreSheet().total());
    });
    run.setClosingStep(ClosingPlace::finalScreen, [&run] {
        ResultReport(run.scoreSheet().total()).showFinalScreen(run.console());
    });
}

}  // namespace kadlemor
