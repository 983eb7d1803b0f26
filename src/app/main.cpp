// kadlemor: rates the usability of a personal computer from 25 answers.

#include <unistd.h>

#include <string>

#include "console/PosixTerminal.h"
#include "questionnaire/Catalogue.h"
#include "questionnaire/TestRun.h"
#include "report/PrinterChannel.h"
#include "report/ResultSteps.h"

int main() {
    std::string reason;
    auto terminal = kadlemor::PosixTerminal::open(reason);
    if (!terminal) {
        std::string line = "kadlemor: program potrebuje terminal (" + reason + ")\n";
        ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
        (void)ignored;
        return 1;
    }
    kadlemor::TestRun run(*terminal);
    // Opened before anything is shown; it lives as long as the run.
    kadlemor::PrinterChannel printer(run.console().status());
    kadlemor::addScoreModel(run);
    kadlemor::addCatalogueOne(run);
    kadlemor::addCatalogueTwo(run);
    kadlemor::addResultSteps(run, printer);
    terminal->endProgram(run.run());
}
