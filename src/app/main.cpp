// kadlemor: rates the usability of a personal computer from 25 answers.

#include <memory>
#include <new>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "app/Process.h"
#include "terminal/PosixTerminal.h"
#include "console/TerminalSession.h"
#include "questionnaire/TestRun.h"
#include "system/PosixFileReplacement.h"
#include "system/PrinterChannel.h"

int main(int argc, char** argv) {
    using namespace kadlemor;
    // The command line comes before the terminal is opened, so that --help
    // and --version work in a pipe or a script.
    const CommandLine line = parseCommandLine({argv, static_cast<std::size_t>(argc)});
    if (const std::optional<int> status = answerWithoutRun(line, printText, tellFailure)) {
        return *status;
    }

    prepareProcess();
    std::unique_ptr<PosixTerminal> terminal;
    try {
        std::string reason;
        terminal = PosixTerminal::open(reason);
        if (!terminal) {
            tellFailure("program potrebuje terminal (" + reason + ")");
            return 1;
        }
        TerminalSession session(*terminal);
        TestRun run(session);
        // The printer is opened before anything is shown and lives as long
        // as the run.
        PrinterChannel printer(run.console().status());
        PosixFileReplacement resultFile;
        run.run(printer, resultFile);
        terminal->end(0);
    } catch (const std::bad_alloc&) {
        // A huge terminal under a small address space can leave the cell
        // model or a buffer without memory. The terminal is put back as it
        // was found before the message goes out.
        if (terminal) {
            terminal->restore();
        }
        tellFailure("nedostatek pameti");
        return 1;
    }
}
