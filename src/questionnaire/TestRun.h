#pragma once

#include "console/Console.h"
#include "questionnaire/QuestionEngine.h"
#include "questionnaire/ScoreSheet.h"
#include "report/FileReplacement.h"
#include "report/Printer.h"

namespace kadlemor {

// One run of the test, from the intro screen to the final screen's key.
class TestRun {
public:
    explicit TestRun(TerminalSession& session);

    // The printer and the file replacement belong to the caller, which opens
    // the printer before anything is shown and keeps both as long as the run.
    void run(Printer& printer, FileReplacement& resultFile);

    Console& console() { return console_; }

private:
    void showIntro();
    void askCatalogue();

    Console console_;
    QuestionEngine engine_;
    ScoreSheet scoreSheet_;
};

}  // namespace kadlemor
