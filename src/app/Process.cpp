#include "app/Process.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "terminal/SystemReason.h"

namespace kadlemor {
namespace {

void setDisposition(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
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

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

int printText(std::string_view text) {
    if (writeAll(STDOUT_FILENO, text)) {
        return 0;
    }
    std::string line = "kadlemor: chyba zapisu na standardni vystup (" + systemReason(errno) + ")\n";
    (void)writeAll(STDERR_FILENO, line);
    return 1;
}

void tellFailure(std::string_view text) {
    // Built on the stack: nothing here may allocate, and one write keeps the
    // line whole. A text too long for that (a huge word from the command
    // line) goes in three writes.
    constexpr std::string_view prefix = "kadlemor: ";
    std::array<char, 1024> line{};
    if (prefix.size() + text.size() + 1 > line.size()) {
        if (writeAll(STDERR_FILENO, prefix) && writeAll(STDERR_FILENO, text)) {
            (void)writeAll(STDERR_FILENO, "\n");
        }
        return;
    }
    std::size_t length = prefix.copy(line.data(), prefix.size());
    length += text.copy(line.data() + length, text.size());
    line[length++] = '\n';
    (void)writeAll(STDERR_FILENO, std::string_view(line.data(), length));
}

}  // namespace kadlemor
