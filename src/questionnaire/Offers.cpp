/*
 * Turns a yes into output: each offer asks through the engine, which repeats until it gets A or N,
 * and builds the report only on an A.
 */
#include "questionnaire/Offers.h"

#include "report/ResultOffers.h"
#include "report/ResultReport.h"

namespace kadlemor {

void offerResultFile(QuestionEngine& engine, Console& console, FileReplacement& replacement,
                     std::int16_t total) {
    // The engine returns the letter in upper case.
    if (engine.askYesNo(fileOfferPrompt) == 'A') {
        writeResultFile(ResultReport(total), console, replacement);
    }
}

void offerPrintout(QuestionEngine& engine, Console& console, Printer& printer, std::int16_t total) {
    console.endLine();
    if (engine.askYesNo(printOfferPrompt) == 'A') {
        printResult(ResultReport(total), printer, console);
    }
}

}  // namespace kadlemor
