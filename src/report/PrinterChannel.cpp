#include "report/PrinterChannel.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "report/SystemReason.h"

extern char** environ;

namespace kadlemor {

namespace {

constexpr std::string_view spoolerName = "lp";

void ignoreSigpipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

std::string spoolerReason(std::string_view what) {
    std::string text(spoolerName);
    text += ": ";
    text += what;
    return text;
}

}  // namespace

PrinterChannel::PrinterChannel(ReadStatus& status, std::string devicePath, WriteCall write)
    : status_(status), write_(std::move(write)) {
    if (!write_) {
        write_ = [](int fd, const char* data, std::size_t size) { return ::write(fd, data, size); };
    }
    ignoreSigpipe();
    // Non-blocking, so a printer that is off does not hold up the start; the
    // writes then wait for it as a printer should.
    do {
        device_ = ::open(devicePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    } while (device_ < 0 && errno == EINTR);
    if (device_ >= 0) {
        int flags = ::fcntl(device_, F_GETFL);
        if (flags < 0 || ::fcntl(device_, F_SETFL, flags & ~O_NONBLOCK) < 0) {
            ::close(device_);
            device_ = -1;
        }
    }
}

PrinterChannel::~PrinterChannel() {
    // A spooler still running is not left behind as a zombie; the status
    // belongs to the console and is not touched here.
    if (spooler_ >= 0) {
        ::close(spoolerInput_);
        while (::waitpid(spooler_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (device_ >= 0) {
        ::close(device_);
    }
}

void PrinterChannel::writeText(std::string_view text) {
    if (status_ == ReadStatus::failed) {
        return;
    }
    line_ += text;
}

void PrinterChannel::endLine() {
    if (status_ == ReadStatus::failed) {
        return;
    }
    line_ += "\r\n";
    send(line_);
    line_.clear();
}

void PrinterChannel::finishPrintout() {
    if (!line_.empty() && status_ == ReadStatus::ok) {
        send(line_);
    }
    line_.clear();
    if (spooler_ < 0) {
        return;
    }
    ::close(spoolerInput_);
    spoolerInput_ = -1;
    int result = 0;
    pid_t waited;
    int error = 0;
    for (;;) {
        waited = ::waitpid(spooler_, &result, 0);
        error = errno;
        if (waited >= 0 || error != EINTR) {
            break;
        }
        // The break key: the spooler, in its own session, did not get it.
        // It is ended, so the console can act on the break at its next write.
        ::kill(spooler_, SIGTERM);
    }
    spooler_ = -1;
    if (waited < 0) {
        fail(spoolerReason(systemReason(error)));
        return;
    }
    // A spooler that gave up also explains a broken pipe before it, so its
    // own verdict is the reason shown.
    if (WIFEXITED(result) && WEXITSTATUS(result) != 0) {
        reason_.clear();
        fail(spoolerReason("exit status " + std::to_string(WEXITSTATUS(result))));
    } else if (WIFSIGNALED(result)) {
        reason_.clear();
        fail(spoolerReason("killed by signal " + std::to_string(WTERMSIG(result))));
    }
}

bool PrinterChannel::startSpooler() {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        fail(spoolerReason(systemReason(errno)));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The child keeps only its pipe and the null device: dup2 clears the
    // close-on-exec flag of the three it is given, everything else has it.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    // The ignored SIGPIPE would otherwise be inherited by the spooler.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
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
    ::close(pipeEnds[0]);
    if (error != 0) {
        ::close(pipeEnds[1]);
        fail(spoolerReason(systemReason(error)));
        return false;
    }
    spooler_ = child;
    spoolerInput_ = pipeEnds[1];
    return true;
}

void PrinterChannel::send(std::string_view bytes) {
    int fd = device_;
    if (fd < 0) {
        if (spooler_ < 0 && !startSpooler()) {
            return;
        }
        fd = spoolerInput_;
    }
    while (!bytes.empty()) {
        ssize_t n = write_(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // Only the break key interrupts a write (the other signals end
            // the program), and a printer that takes nothing may block for
            // ever: the printout ends there, and the console's next write
            // acts on the break.
            fail(systemReason(errno));
            return;
        }
        if (n == 0) {
            fail(systemReason(EIO));
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PrinterChannel::fail(std::string reason) {
    status_ = ReadStatus::failed;
    if (reason_.empty()) {
        reason_ = std::move(reason);
    }
}

}  // namespace kadlemor
