/*
 * Hooks the file offer, the print offer and the final screen into a test run as callbacks.
 */
#include "report/ResultSteps.h"

#include "questionnaire/TestRun.h"
#include "report/ResultOffers.h"

namespace kadlemor {

void addResultSteps(TestRun& run, Printer& printer, FileReplacement& replacement) {
    // The total is read when the step runs, not here. The captures are references, so the objects
    // must still exist then.
    run.setClosingStep(ClosingPlace::fileOffer, [&run, &replacement] {
        offerResultFile(run.engine(), run.console(), replacement, run.scoreSheet().total());
    });
    run.setClosingStep(ClosingPlace::printOffer, [&run, &printer] {
        offerPrintout(run.engine(), run.console(), printer, run.scoreSheet().total());
    });
    run.setClosingStep(ClosingPlace::finalScreen, [&run] {
        ResultReport(run.scoreSheet().total()).showFinalScreen(run.console());
    });
}

}  // namespace kadlemor
