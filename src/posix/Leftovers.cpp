#include "posix/Leftovers.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace kadlemor {
namespace {

// The name is complete before the directory is set, and the directory is
// unset before the name changes, so that a handler never sees half a name.
char temporaryName[NAME_MAX + 1] = {};
volatile std::sig_atomic_t temporaryDirectory = -1;
static_assert(sizeof(pid_t) <= sizeof(std::sig_atomic_t));
volatile std::sig_atomic_t fedChild = 0;

// A child told to end gets this long, in steps of `childPollNanoseconds`,
// before it is killed, well inside the second an ending may take.
constexpr int childGraceSteps = 30;
constexpr long childPollNanoseconds = 10'000'000;

}  // namespace

void Leftovers::noteTemporaryFile(int directory, const char* name) {
    forgetTemporaryFile();
    const std::size_t length = std::strlen(name);
    if (directory < 0 || length >= sizeof temporaryName) {
        return;
    }
    std::memcpy(temporaryName, name, length + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporaryDirectory = directory;
}

void Leftovers::forgetTemporaryFile() {
    temporaryDirectory = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void Leftovers::noteChild(pid_t child) { fedChild = child; }

void Leftovers::forgetChild() { fedChild = 0; }

void Leftovers::tidyUp() {
    const int directory = temporaryDirectory;
    if (directory >= 0) {
        ::unlinkat(directory, temporaryName, 0);
    }
    const pid_t child = fedChild;
    if (child > 0) {
        ::kill(child, SIGTERM);
    }
}

// The kill is not waited for: the child cannot outlive it, and its end is
// reaped by whoever inherits it.
void Leftovers::endChild() {
    const pid_t child = fedChild;
    if (child <= 0) {
        return;
    }
    for (int step = 0; step < childGraceSteps; ++step) {
        const pid_t waited = ::waitpid(child, nullptr, WNOHANG);
        if (waited == child || (waited < 0 && errno != EINTR)) {
            return;
        }
        timespec pause{0, childPollNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(child, SIGKILL);
}

}  // namespace kadlemor
