#pragma once

#include <signal.h>

#include <array>

namespace kadlemor {

class TerminalDevice;

// Every signal the run handles, installed together for the life of the
// object and put back together at its end:
//
//   SIGINT              the break key: sets the flag only
//   SIGWINCH            a resize: recorded only
//   SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM,
//   SIGPROF             the found settings and the end sequence, then the
//                       program ends at once with 128 + the signal
//   SIGTSTP, SIGTTIN,   the terminal lent to the shell, the stop itself,
//   SIGTTOU             and the terminal taken back once continued
//   SIGCONT             the terminal taken back if still lent
//
// A stop or an ending signal inherited as ignored stays ignored (nohup's
// SIGHUP; a shell's SIGQUIT for a background job). The break key, the resize
// and the continue wake a key wait. Only the break key interrupts other
// calls (no SA_RESTART); the rest restart what they interrupt, so setting raw
// mode from the background stops the program until `fg` and then goes
// through, and a resize during the printout leaves the spooler alone.
//
// One set of handlers at a time: the flags are the process's.
class SignalHandlers {
public:
    explicit SignalHandlers(TerminalDevice& device);
    ~SignalHandlers();
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

    // True once for each break key press; `breakPending` only looks.
    static bool takeBreak();
    static bool breakPending();
    // True once after one or more resizes.
    static bool takeResize();
    // True once after the terminal was taken back from the shell.
    static bool takeResumed();
    // True once after a signal that wakes a key wait came; clears it.
    static bool takeWoken();

    // The signals that wake a key wait: blocked from the look at the flags
    // to the wait itself, which lets them in.
    static sigset_t wakeSignals();
    // `mask` without the signals that wake a key wait.
    static void letWakeSignalsIn(sigset_t& mask);
    // The stops and the continue: blocked while the main path restores the
    // terminal, so none takes it back raw behind the restore. The ending
    // signals stay open: a restore stuck on a terminal that takes no more
    // output must not keep them out.
    static sigset_t jobControlSignals();

    static constexpr std::size_t handledCount = 15;

private:
    std::array<struct sigaction, handledCount> previous_{};
    std::array<bool, handledCount> installed_{};
};

}  // namespace kadlemor
