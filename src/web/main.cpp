// kadlemor in a web browser: the same dialogue on the page's terminal. The
// page (web/host.js) provides Module.host; every wait of the program is an
// await of the page's events (Asyncify), so the dialogue's code stays the
// same blocking sequence of steps as on Linux.

#include <emscripten.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "console/TerminalSession.h"
#include "questionnaire/Catalogue.h"
#include "questionnaire/TestRun.h"
#include "report/ResultSteps.h"
#include "system/PosixFileReplacement.h"
#include "web/BrowserPrinter.h"
#include "web/Host.h"
#include "web/WebTerminal.h"

namespace {

// These call the page's side. The bytes of an answer are handed over
// through Module.host's one reply buffer (hostTakeReply).
EM_JS(void, hostAttach, (), { Module.host.attach(Module); });
EM_JS(double, hostNow, (), { return Module.host.now(); });
EM_JS(int, hostColumns, (), { return Module.host.columns(); });
EM_JS(int, hostRows, (), { return Module.host.rows(); });
EM_JS(void, hostWrite, (const char* data, int size), {
    Module.host.write(HEAPU8.slice(data, data + size));
});
EM_ASYNC_JS(int, hostWaitInput, (double timeout), {
    return await Module.host.waitInput(timeout < 0 ? null : timeout);
});
EM_JS(void, hostDiscardInput, (), { Module.host.discardInput(); });
EM_ASYNC_JS(int, hostPrint, (const char* text, int size), {
    return await Module.host.print(HEAPU8.slice(text, text + size));
});
EM_JS(void, hostTakeReply, (char* into, int size), {
    HEAPU8.set(Module.host.takeReply().subarray(0, size), into);
});
// Never resolves: the program is over, and nothing of it runs again.
EM_ASYNC_JS(void, hostExit, (int status), {
    Module.host.exit(status);
    await new Promise(() => {});
});

std::string takeReply(int size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0) {
        hostTakeReply(bytes.data(), size);
    }
    return bytes;
}

class PageHost final : public kadlemor::Host {
public:
    // The page watches the program's file system for the result file.
    PageHost() { hostAttach(); }
    Millis now() override { return static_cast<Millis>(hostNow()); }
    kadlemor::ScreenSize size() override { return {hostColumns(), hostRows()}; }
    void write(std::string_view bytes) override {
        hostWrite(bytes.data(), static_cast<int>(bytes.size()));
    }
    std::string waitInput(std::optional<Millis> timeout) override {
        return takeReply(hostWaitInput(timeout ? static_cast<double>(*timeout) : -1.0));
    }
    void discardInput() override { hostDiscardInput(); }
    std::string print(std::string_view text) override {
        return takeReply(hostPrint(text.data(), static_cast<int>(text.size())));
    }
    [[noreturn]] void exit(int status) override {
        hostExit(status);
        std::abort();
    }
};

}  // namespace

int main() {
    using namespace kadlemor;
    // emscripten's C library starts with a umask of 0777, which no shell
    // gives: a new result file would get no permissions at all, and the page
    // could not read it back to hand it over. 022 is the usual one on Linux.
    ::umask(022);
    PageHost host;
    WebTerminal terminal(host);
    TerminalSession session(terminal);
    TestRun run(session);
    BrowserPrinter printer(run.console().status(), host);
    // The file goes to the page's file system (MEMFS), where the page
    // watches for it, by the same calls as on Linux.
    PosixFileReplacement resultFile;
    addScoreModel(run);
    addCatalogue(run);
    addResultSteps(run, printer, resultFile);
    terminal.end(run.run());
}
