#include "terminal/SignalHandlers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <iterator>

#include "posix/Leftovers.h"
#include "terminal/TerminalDevice.h"

namespace kadlemor {
namespace {

volatile std::sig_atomic_t breakRequested = 0;
volatile std::sig_atomic_t resizeRecorded = 0;
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t woken = 0;

// The pipe that a signal which wakes a key wait writes to. Both ends are -1
// while there is no pipe.
volatile std::sig_atomic_t wakeReadEnd = -1;
volatile std::sig_atomic_t wakeWriteEnd = -1;

// The actions found when the handlers were installed, or null while none
// are. A handler that runs after its install but before an inherited ignore
// has been put back looks here, so that the signal stays ignored even then.
std::atomic<const struct sigaction*> found{nullptr};
static_assert(std::atomic<const struct sigaction*>::is_always_lock_free);

// The terminal the handlers restore, lend and take back, or null while
// there is none.
std::atomic<TerminalDevice*> terminal{nullptr};
static_assert(std::atomic<TerminalDevice*>::is_always_lock_free);

// This is enough for the restore and the tidying, on top of what the system
// asks for.
constexpr std::size_t handlerStack = 64 * 1024;

// The handlers' own stack. Zero-initialised storage is never written at
// start-up, so its pages cost nothing until a handler runs on them. Where
// the system asks for more, a larger stack comes from the heap instead.
alignas(16) char handlerStackArea[handlerStack];

enum class Role : std::uint8_t { none, breakKey, resize, ending, crash, stop, resume };

struct Handled {
    int signal;
    Role role;
};

// Every signal with a handler of its own, by what the handler does. The
// real-time signals end the program too, but their numbers are known only
// at run time. SIGKILL and SIGSTOP cannot be caught, and SIGCHLD and SIGURG
// are ignored by default and left that way.
constexpr Handled named[] = {
    {SIGINT, Role::breakKey},
    {SIGWINCH, Role::resize},
    {SIGTERM, Role::ending},
    {SIGHUP, Role::ending},
    {SIGQUIT, Role::ending},
    {SIGUSR1, Role::ending},
    {SIGUSR2, Role::ending},
    {SIGALRM, Role::ending},
    {SIGXCPU, Role::ending},
    {SIGXFSZ, Role::ending},
    {SIGPIPE, Role::ending},
    {SIGVTALRM, Role::ending},
    {SIGPROF, Role::ending},
    {SIGIO, Role::ending},
#ifdef SIGPWR
    {SIGPWR, Role::ending},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, Role::ending},
#endif
#ifdef SIGEMT
    {SIGEMT, Role::ending},
#endif
#ifdef SIGLOST
    {SIGLOST, Role::ending},
#endif
    {SIGSEGV, Role::crash},
    {SIGBUS, Role::crash},
    {SIGILL, Role::crash},
    {SIGFPE, Role::crash},
    {SIGABRT, Role::crash},
    {SIGSYS, Role::crash},
    {SIGTRAP, Role::crash},
    {SIGTSTP, Role::stop},
    {SIGTTIN, Role::stop},
    {SIGTTOU, Role::stop},
    {SIGCONT, Role::resume},
};

// The same table indexed by signal number and built at compile time,
// because the install looks up every signal there is.
constexpr std::array<Role, NSIG> namedRoles = [] {
    std::array<Role, NSIG> roles{};
    for (const Handled& h : named) {
        roles[static_cast<std::size_t>(h.signal)] = h.role;
    }
    return roles;
}();

Role roleOf(int signalNumber) {
    if (const Role role = namedRoles[static_cast<std::size_t>(signalNumber)]; role != Role::none) {
        return role;
    }
    if (signalNumber >= SIGRTMIN && signalNumber <= SIGRTMAX) {
        return Role::ending;
    }
    return Role::none;
}

bool ignoredWhenFound(int signalNumber) {
    const struct sigaction* actions = found.load();
    return actions != nullptr && actions[signalNumber].sa_handler == SIG_IGN;
}

// A byte in the pipe wakes the key wait even when the signal came just
// before the wait began. A failed write does not matter: a full pipe already
// has a wake waiting.
void wake() {
    woken = 1;
    const int fd = wakeWriteEnd;
    if (fd >= 0) {
        const int error = errno;
        const char byte = 1;
        const ssize_t ignored = ::write(fd, &byte, 1);
        (void)ignored;
        errno = error;
    }
}

extern "C" void onBreak(int) {
    breakRequested = 1;
    wake();
}

extern "C" void onResize(int) {
    resizeRecorded = 1;
    wake();
}

// Everything an ending or a crash does before the program goes. The
// temporary file goes and the child is told to end first, because neither
// can wait for a terminal that may be stuck; the terminal is put back before
// the wait for the child, which may take a while.
void endRun() {
    Leftovers::tidyUp();
    if (TerminalDevice* device = terminal.load()) {
        device->emergencyRestore();
    }
    Leftovers::endChild();
}

extern "C" void onEnding(int signalNumber) {
    if (ignoredWhenFound(signalNumber)) {
        return;
    }
    endRun();
    ::_exit(128 + signalNumber);
}

// This is installed with SA_RESETHAND, so the signal raised again here
// takes its default action as soon as the handler returns and unblocks it.
// A fault that went back to its instruction would come again anyway.
extern "C" void onCrash(int signalNumber) {
    if (ignoredWhenFound(signalNumber)) {
        return;
    }
    const int error = errno;
    endRun();
    ::raise(signalNumber);
    errno = error;
}

void takeBackAndWake(TerminalDevice* device) {
    if (device != nullptr && device->takeBack()) {
        resumed = 1;
    }
    wake();
}

// Gives the terminal back to the shell, then stops by the default action.
// Execution goes on here once the process is continued, or at once where the
// process group is orphaned and the kernel discards the stop.
extern "C" void onStop(int signalNumber) {
    if (ignoredWhenFound(signalNumber)) {
        return;
    }
    const int error = errno;
    TerminalDevice* device = terminal.load();
    if (device != nullptr) {
        device->lend();
    }
    struct sigaction byDefault {};
    struct sigaction ours {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signalNumber, &byDefault, &ours);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    ::sigprocmask(SIG_BLOCK, &only, nullptr);
    ::sigaction(signalNumber, &ours, nullptr);
    takeBackAndWake(device);
    errno = error;
}

// This handles a continue that did not come through the handler above,
// such as `bg` followed by `fg`, or one after a SIGSTOP.
extern "C" void onContinue(int) {
    const int error = errno;
    takeBackAndWake(terminal.load());
    errno = error;
}

bool take(volatile std::sig_atomic_t& flag) {
    if (flag == 0) {
        return false;
    }
    flag = 0;
    return true;
}

struct sigaction actionFor(Role role) {
    struct sigaction action {};
    // Every handler runs on the handlers' own stack.
    action.sa_flags = SA_ONSTACK;
    switch (role) {
    case Role::none:
        break;
    case Role::breakKey:
        action.sa_handler = onBreak;
        break;
    case Role::resize:
        // Restarting is safe for the key wait, since ppoll is never
        // restarted and wakes all the same. It keeps the result file's open
        // and write and the wait for the spooler from being interrupted by
        // anything but the break key.
        action.sa_handler = onResize;
        action.sa_flags |= SA_RESTART;
        break;
    case Role::ending:
        action.sa_handler = onEnding;
        break;
    case Role::crash:
        action.sa_handler = onCrash;
        action.sa_flags |= SA_RESETHAND;
        break;
    case Role::stop:
        action.sa_handler = onStop;
        action.sa_flags |= SA_RESTART;
        break;
    case Role::resume:
        action.sa_handler = onContinue;
        action.sa_flags |= SA_RESTART;
        break;
    }
    // The handlers that touch the terminal block every signal, so that they
    // run one at a time.
    if (role == Role::breakKey || role == Role::resize) {
        sigemptyset(&action.sa_mask);
    } else {
        sigfillset(&action.sa_mask);
    }
    return action;
}

}  // namespace

SignalHandlers::SignalHandlers(TerminalDevice& device) {
    breakRequested = 0;
    resizeRecorded = 0;
    resumed = 0;
    woken = 0;
    terminal.store(&device);
    // If the alternate stack cannot be installed, the handlers still run on
    // the program's own stack.
    const auto asked = static_cast<std::size_t>(SIGSTKSZ);
    stack_t alternate{};
    alternate.ss_sp = handlerStackArea;
    alternate.ss_size = handlerStack;
    if (asked > handlerStack) {
        // This is not written here either, so its pages stay untouched until
        // a handler uses them.
        stack_.reset(new char[asked]);
        alternate.ss_sp = stack_.get();
        alternate.ss_size = asked;
    }
    stackInstalled_ = ::sigaltstack(&alternate, &previousStack_) == 0;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_.reset(ends[0]);
        wakeWrite_.reset(ends[1]);
        wakeReadEnd = ends[0];
        wakeWriteEnd = ends[1];
    }
    // One call per signal is enough, because the install itself returns what
    // was there before. An inherited ignore is put straight back, and a
    // signal that arrives meanwhile finds it in `found` and is ignored all
    // the same.
    found.store(previous_.data());
    for (int s = 1; s < NSIG; ++s) {
        const Role role = roleOf(s);
        struct sigaction& previous = previous_[static_cast<std::size_t>(s)];
        if (role == Role::none) {
            continue;
        }
        const struct sigaction action = actionFor(role);
        if (::sigaction(s, &action, &previous) != 0) {
            continue;
        }
        const bool keepsIgnore = role != Role::breakKey && role != Role::resize;
        if (keepsIgnore && previous.sa_handler == SIG_IGN) {
            ::sigaction(s, &previous, nullptr);
            continue;
        }
        installed_[static_cast<std::size_t>(s)] = true;
    }
}

SignalHandlers::~SignalHandlers() {
    for (int s = 1; s < NSIG; ++s) {
        if (installed_[static_cast<std::size_t>(s)]) {
            ::sigaction(s, &previous_[static_cast<std::size_t>(s)], nullptr);
        }
    }
    found.store(nullptr);
    terminal.store(nullptr);
    wakeWriteEnd = -1;
    wakeReadEnd = -1;
    wakeWrite_.reset();
    wakeRead_.reset();
    if (stackInstalled_) {
        ::sigaltstack(&previousStack_, nullptr);
    }
}

bool SignalHandlers::takeBreak() { return take(breakRequested); }

bool SignalHandlers::breakPending() { return breakRequested != 0; }

bool SignalHandlers::takeResize() { return take(resizeRecorded); }

bool SignalHandlers::takeResumed() { return take(resumed); }

bool SignalHandlers::takeWoken() { return take(woken); }

int SignalHandlers::wakeFd() { return wakeReadEnd; }

void SignalHandlers::drainWakes() {
    const int fd = wakeReadEnd;
    char bytes[64];
    while (fd >= 0 && ::read(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes)) {
    }
}

sigset_t SignalHandlers::wakeSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const Handled& h : named) {
        if (h.role == Role::breakKey || h.role == Role::resize || h.role == Role::resume) {
            sigaddset(&set, h.signal);
        }
    }
    return set;
}

void SignalHandlers::letWakeSignalsIn(sigset_t& mask) {
    for (const Handled& h : named) {
        if (h.role == Role::breakKey || h.role == Role::resize || h.role == Role::resume) {
            sigdelset(&mask, h.signal);
        }
    }
}

sigset_t SignalHandlers::jobControlSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const Handled& h : named) {
        if (h.role == Role::stop || h.role == Role::resume) {
            sigaddset(&set, h.signal);
        }
    }
    return set;
}

}  // namespace kadlemor
