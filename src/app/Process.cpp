#include "app/Process.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "posix/SystemIo.h"
#include "posix/SystemReason.h"

namespace kadlemor {
namespace {

void setDisposition(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

// Writes every byte, or returns false with errno saying why. A signal
// meanwhile is retried, not a failure.
bool writeOut(int fd, std::string_view bytes) {
    return writeAll(systemIo(), fd, bytes, Interruption::retried) == WriteEnd::complete;
}

}  // namespace

void prepareProcess() {
    setDisposition(SIGPIPE, SIG_IGN);
    setDisposition(SIGXFSZ, SIG_IGN);
    setDisposition(SIGCHLD, SIG_DFL);
    // A mask inherited from the parent would keep SIGTERM out for the whole
    // run. A signal it held back now takes effect, before the terminal is touched.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

int printText(std::string_view text) {
    if (writeOut(STDOUT_FILENO, text)) {
        return 0;
    }
    std::string line = "kadlemor: chyba zapisu na standardni vystup (" + systemReason(errno) + ")\n";
    (void)writeOut(STDERR_FILENO, line);
    return 1;
}

void tellFailure(std::string_view text) {
    // Built on the stack: nothing here may allocate, and one write keeps the
    // line whole. A text too long for that (a huge word from the command
    // line) goes in three writes.
    constexpr std::string_view prefix = "kadlemor: ";
    std::array<char, 1024> line{};
    if (prefix.size() + text.size() + 1 > line.size()) {
        if (writeOut(STDERR_FILENO, prefix) && writeOut(STDERR_FILENO, text)) {
            (void)writeOut(STDERR_FILENO, "\n");
        }
        return;
    }
    std::size_t length = prefix.copy(line.data(), prefix.size());
    length += text.copy(line.data() + length, text.size());
    line[length++] = '\n';
    (void)writeOut(STDERR_FILENO, std::string_view(line.data(), length));
}

}  // namespace kadlemor
