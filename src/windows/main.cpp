// kadlemor on a Windows console: rates the usability of a personal computer
// from 25 answers.

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "console/TerminalSession.h"
#include "questionnaire/TestRun.h"
#include "windows/Process.h"
#include "windows/WindowsConsoleLink.h"
#include "windows/WindowsFileReplacement.h"
#include "windows/WindowsPrinter.h"

int main() {
    using namespace kadlemor;
    // The words as Unicode, whatever the console's code page; the command
    // line comes before the console is opened, so that --help and
    // --version work in a pipe or a script.
    const std::vector<std::string> words = commandLineWords();
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    const CommandLine line = parseCommandLine(argv);
    if (const std::optional<int> status = answerWithoutRun(line, printText, tellFailure)) {
        return *status;
    }

    std::unique_ptr<WindowsConsoleLink> link;
    try {
        std::string reason;
        link = WindowsConsoleLink::open(reason);
        if (!link) {
            tellFailure("program potrebuje terminal (" + reason + ")");
            return 1;
        }
        TerminalSession session(*link);
        TestRun run(session);
        // The printer is opened before anything is shown and lives as long
        // as the run.
        WindowsPrinter printer(run.console().status());
        WindowsFileReplacement resultFile;
        run.run(printer, resultFile);
        session.end(0);
    } catch (const std::bad_alloc&) {
        if (link) {
            link->restore();
        }
        tellFailure("nedostatek pameti");
        return 1;
    }
}
