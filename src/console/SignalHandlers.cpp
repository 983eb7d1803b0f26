/*
 * Turns signals into flags for the main path, or into handovers of the terminal. The constructor
 * walks the `handled` table, keeps the action found for each signal and installs a handler chosen
 * by role; the destructor puts back what was replaced. The handlers for the break key and a resize
 * only set flags, while those for ending, stop and continue reach the device through `terminal`.
 * The main path later collects each flag through its take function, which clears it.
 */
#include "console/SignalHandlers.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

#include "console/TerminalDevice.h"

namespace kadlemor {
namespace {

// Each flag holds one bit, not a count: two signals before the main path looks are reported once.
volatile std::sig_atomic_t breakRequested = 0;
volatile std::sig_atomic_t resizeRecorded = 0;
volatile std::sig_atomic_t resumed = 0;
// Kept apart from the other flags, so clearing it leaves a pending break, resize or resume to be
// taken on its own.
volatile std::sig_atomic_t woken = 0;

// The terminal the handlers restore, lend and take back; null while none.
std::atomic<TerminalDevice*> terminal{nullptr};
// A handler may interrupt the store of this pointer; a lock held by the interrupted code would
// never be released to it.
static_assert(std::atomic<TerminalDevice*>::is_always_lock_free);

enum class Role : std::uint8_t { breakKey, resize, ending, stop, resume };

struct Handled {
    int signal;
    Role role;
};

// A signal's position here is also its index in `previous_` and `installed_`.
constexpr Handled handled[] = {
    {SIGINT, Role::breakKey}, {SIGWINCH, Role::resize},
    {SIGTERM, Role::ending},  {SIGHUP, Role::ending},    {SIGQUIT, Role::ending},
    {SIGUSR1, Role::ending},  {SIGUSR2, Role::ending},   {SIGALRM, Role::ending},
    {SIGXCPU, Role::ending},  {SIGVTALRM, Role::ending}, {SIGPROF, Role::ending},
    {SIGTSTP, Role::stop},    {SIGTTIN, Role::stop},     {SIGTTOU, Role::stop},
    {SIGCONT, Role::resume},
};
static_assert(std::size(handled) == SignalHandlers::handledCount);

extern "C" void onBreak(int) {
    breakRequested = 1;
    woken = 1;
}

extern "C" void onResize(int) {
    resizeRecorded = 1;
    woken = 1;
}

// `_exit` runs no destructors, so the terminal must be restored here. SIGHUP, number 1, ends with
// status 129.
extern "C" void onEnding(int signalNumber) {
    if (TerminalDevice* device = terminal.load()) {
        device->emergencyRestore();
    }
    ::_exit(128 + signalNumber);
}

// Reached twice after a stop: from `onStop`, then from the SIGCONT handler held back until it
// returns. The second call finds nothing lent, so `resumed` is set once, but `woken` is set either
// way.
void takeBackAndWake(TerminalDevice* device) {
    if (device != nullptr && device->takeBack()) {
        resumed = 1;
    }
    woken = 1;
}

// The terminal back to the shell, then the stop itself by the default
// action. Execution goes on here once continued (or at once where the
// process group is orphaned and the kernel discards the stop).
extern "C" void onStop(int signalNumber) {
    // The interrupted code may be about to read errno, which the calls below can change.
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
    // A signal is blocked while its handler runs, so `raise` alone would leave it pending.
    // Unblocking just this one stops the process here.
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

// Continued from outside the handler above (`bg` then `fg`).
extern "C" void onContinue(int) {
    const int error = errno;
    takeBackAndWake(terminal.load());
    errno = error;
}

// A flag seen as 0 is not written, so a signal arriving right after the look is kept for the next
// call.
bool take(volatile std::sig_atomic_t& flag) {
    if (flag == 0) {
        return false;
    }
    flag = 0;
    return true;
}

}  // namespace

SignalHandlers::SignalHandlers(TerminalDevice& device) {
    breakRequested = 0;
    resizeRecorded = 0;
    resumed = 0;
    woken = 0;
    // Stored before the first handler goes in, so no handler installed below can find the pointer
    // still null.
    terminal.store(&device);
    for (std::size_t i = 0; i < std::size(handled); ++i) {
        const Handled& h = handled[i];
        ::sigaction(h.signal, nullptr, &previous_[i]);
        const bool mayBeIgnored = h.role == Role::ending || h.role == Role::stop;
        // Skipping leaves `installed_[i]` false, and the destructor then leaves the signal alone
        // too.
        if (mayBeIgnored && previous_[i].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_flags = 0;
        switch (h.role) {
        case Role::breakKey:
            action.sa_handler = onBreak;
            break;
        case Role::resize:
            // Restarted: the key wait (ppoll) wakes all the same, as ppoll is
            // never restarted, while the result file's open and write and the
            // wait for the spooler are interrupted by the break key alone.
            action.sa_handler = onResize;
            action.sa_flags = SA_RESTART;
            break;
        case Role::ending:
            action.sa_handler = onEnding;
            break;
        case Role::stop:
            action.sa_handler = onStop;
            action.sa_flags = SA_RESTART;
            break;
        case Role::resume:
            action.sa_handler = onContinue;
            action.sa_flags = SA_RESTART;
            break;
        }
        // The handlers that touch the terminal run one at a time.
        if (h.role == Role::breakKey || h.role == Role::resize) {
            sigemptyset(&action.sa_mask);
        } else {
            sigfillset(&action.sa_mask);
        }
        ::sigaction(h.signal, &action, nullptr);
        installed_[i] = true;
    }
}

SignalHandlers::~SignalHandlers() {
    for (std::size_t i = 0; i < std::size(handled); ++i) {
        if (installed_[i]) {
            ::sigaction(handled[i].signal, &previous_[i], nullptr);
        }
    }
    // Cleared after the actions are put back, so a handler running until then still finds the
    // device, which must outlive this object.
    terminal.store(nullptr);
}

bool SignalHandlers::takeBreak() { return take(breakRequested); }

bool SignalHandlers::breakPending() { return breakRequested != 0; }

bool SignalHandlers::takeResize() { return take(resizeRecorded); }

bool SignalHandlers::takeResumed() { return take(resumed); }

bool SignalHandlers::takeWoken() { return take(woken); }

sigset_t SignalHandlers::wakeSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const Handled& h : handled) {
        if (h.role == Role::breakKey || h.role == Role::resize || h.role == Role::resume) {
            sigaddset(&set, h.signal);
        }
    }
    return set;
}

// Tests the same roles as `wakeSignals`; a signal blocked there but not let in here would stay
// blocked through the wait.
void SignalHandlers::letWakeSignalsIn(sigset_t& mask) {
    for (const Handled& h : handled) {
        if (h.role == Role::breakKey || h.role == Role::resize || h.role == Role::resume) {
            sigdelset(&mask, h.signal);
        }
    }
}

sigset_t SignalHandlers::jobControlSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const Handled& h : handled) {
        if (h.role == Role::stop || h.role == Role::resume) {
            sigaddset(&set, h.signal);
        }
    }
    return set;
}

}  // namespace kadlemor
