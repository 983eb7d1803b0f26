#include "system/PrinterChannel.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "posix/Leftovers.h"
#include "posix/SystemReason.h"

extern char** environ;

namespace kadlemor {

namespace {

constexpr std::string_view spoolerName = "lp";
// How long a spooler may take to end after SIGTERM before it gets SIGKILL.
constexpr std::chrono::milliseconds spoolerGrace{1000};
constexpr long gracePollNanoseconds = 10'000'000;

std::string spoolerReason(std::string_view what) {
    std::string text(spoolerName);
    text += ": ";
    text += what;
    return text;
}

}  // namespace

PrinterChannel::PrinterChannel(IoStatus& status, std::string devicePath, SystemIo& io)
    : GuardedChannel(status), io_(io) {
    // Non-blocking, so a printer that is off does not hold up the start; the
    // writes then wait for it as a printer should.
    int fd;
    do {
        fd = ::open(devicePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    device_ = UniqueFd(fd);
    if (device_) {
        int flags = ::fcntl(device_.get(), F_GETFL);
        if (flags < 0 || ::fcntl(device_.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
            device_.reset();
        }
    }
}

PrinterChannel::~PrinterChannel() {
    // A spooler still running is not left behind as a zombie; the status
    // belongs to the console and is not touched here.
    if (spooler_ >= 0) {
        spoolerInput_.reset();
        while (::waitpid(spooler_, nullptr, 0) < 0 && errno == EINTR) {
        }
        Leftovers::forgetChild();
    }
}

void PrinterChannel::takeText(std::string_view text) { line_ += text; }

void PrinterChannel::takeLineEnd() {
    line_ += "\r\n";
    send(line_);
    line_.clear();
}

void PrinterChannel::finishPrintout() {
    if (!line_.empty() && !failed()) {
        send(line_);
    }
    line_.clear();
    if (spooler_ < 0) {
        return;
    }
    spoolerInput_.reset();
    int result = 0;
    pid_t waited = -1;
    int error = EINTR;
    if (!interrupted_) {
        waited = ::waitpid(spooler_, &result, 0);
        error = errno;
    }
    if (waited < 0 && error == EINTR) {
        // The break key: the spooler, in its own session, did not get it.
        // It is ended, so the console can act on the break at its next write.
        waited = endSpooler(result, error);
    }
    Leftovers::forgetChild();
    spooler_ = -1;
    interrupted_ = false;
    if (waited < 0) {
        fail(spoolerReason(systemReason(error)));
        return;
    }
    // A spooler that gave up also explains a broken pipe before it, so its
    // own verdict is the reason shown.
    if (WIFEXITED(result) && WEXITSTATUS(result) != 0) {
        failInstead(spoolerReason("navratovy kod " + std::to_string(WEXITSTATUS(result))));
    } else if (WIFSIGNALED(result)) {
        failInstead(spoolerReason("ukoncen signalem " + std::to_string(WTERMSIG(result))));
    }
}

pid_t PrinterChannel::endSpooler(int& result, int& error) {
    ::kill(spooler_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + spoolerGrace;
    while (std::chrono::steady_clock::now() < deadline) {
        pid_t waited = ::waitpid(spooler_, &result, WNOHANG);
        if (waited != 0) {
            error = errno;
            if (waited > 0 || error != EINTR) {
                return waited;
            }
        }
        // A second break key may cut the pause short; the deadline holds.
        timespec pause{0, gracePollNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(spooler_, SIGKILL);
    pid_t waited;
    do {
        waited = ::waitpid(spooler_, &result, 0);
        error = errno;
    } while (waited < 0 && error == EINTR);
    return waited;
}

bool PrinterChannel::startSpooler() {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        fail(spoolerReason(systemReason(errno)));
        return false;
    }
    UniqueFd readEnd(pipeEnds[0]);
    UniqueFd writeEnd(pipeEnds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The child keeps only its pipe and the null device: dup2 clears the
    // close-on-exec flag of the three it is given, everything else has it.
    posix_spawn_file_actions_adddup2(&actions, readEnd.get(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    // What the program ignores for its own sake, the spooler gets at the
    // default: a broken pipe and a file-size limit end it as they would
    // end any program, and it can wait for children of its own.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    sigaddset(&defaults, SIGCHLD);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &noneBlocked);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
    // A session of its own, without the terminal: a spooler that wants a
    // password would otherwise ask for it on the dialogue's screen and read
    // the keys meant for the program. It fails instead.
    flags = static_cast<short>(flags | POSIX_SPAWN_SETSID);
#endif
    posix_spawnattr_setflags(&attributes, flags);

    std::string name(spoolerName);
    std::string option = "-o";
    std::string raw = "raw";
    char* argv[] = {name.data(), option.data(), raw.data(), nullptr};
    pid_t child = -1;
    int error = ::posix_spawnp(&child, name.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        fail(spoolerReason(systemReason(error)));
        return false;
    }
    spooler_ = child;
    // An ending of the program meanwhile ends the spooler too, so that
    // nothing of the run is left behind.
    Leftovers::noteChild(child);
    spoolerInput_ = std::move(writeEnd);
    return true;
}

void PrinterChannel::send(std::string_view bytes) {
    int fd = device_.get();
    if (!device_) {
        if (spooler_ < 0 && !startSpooler()) {
            return;
        }
        fd = spoolerInput_.get();
    }
    // Only the break key interrupts a write (the other signals end the
    // program or restart it), and a printer that takes nothing may block for
    // ever: the printout ends there, and the console's next write acts on
    // the break.
    if (writeAll(io_, fd, bytes, Interruption::fails) != WriteEnd::complete) {
        const int error = errno;
        interrupted_ = interrupted_ || error == EINTR;
        fail(systemReason(error));
    }
}

}  // namespace kadlemor
