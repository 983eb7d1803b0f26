#pragma once

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <memory>

#include "terminal/UniqueFd.h"

namespace kadlemor {

class TerminalDevice;

// Every signal the run handles, installed together for the life of the
// object and put back together at its end:
//
//   SIGINT              the break key: sets the flag only
//   SIGWINCH            a resize: recorded only
//   every other signal  the temporary result file removed, a spooler being
//   whose default       fed sent SIGTERM, the found settings and the end
//   action ends the     sequence; then the program ends at once with 128 +
//   process (SIGTERM,   the signal
//   SIGHUP, SIGQUIT, SIGIO, SIGPWR, the real-time signals, ...)
//   SIGSEGV, SIGBUS,    the same tidying and restore, then the signal's own
//   SIGILL, SIGFPE,     default action, so a core dump is still made
//   SIGABRT, SIGSYS, SIGTRAP
//   SIGTSTP, SIGTTIN,   the terminal lent to the shell, the stop itself,
//   SIGTTOU             and the terminal taken back once continued
//   SIGCONT             the terminal taken back if still lent
//
// A stop, an ending or a crash signal inherited as ignored stays ignored
// (nohup's SIGHUP; a shell's SIGQUIT for a background job; the SIGPIPE and
// SIGXFSZ the process ignores for its own sake). The break key, the resize
// and the continue wake a key wait, through a pipe of their own that the
// wait watches beside the terminal: one that comes between the look at the
// flags and the wait leaves a byte there, so no signal is ever blocked on
// the way to a wait. Only the break key interrupts other
// calls (no SA_RESTART); the rest restart what they interrupt, so setting raw
// mode from the background stops the program until `fg` and then goes
// through, and a resize during the printout leaves the spooler alone. The
// handlers run on a stack of their own, so a stack that overflowed can still
// be restored from.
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

    // Readable once a signal that wakes a key wait has come; -1 without
    // handlers (or where the pipe could not be made).
    static int wakeFd();
    // Empties the pipe behind wakeFd; the flags say what came.
    static void drainWakes();
    // Without the pipe, the signals that wake a key wait: blocked from the
    // look at the flags to the wait itself, which lets them in.
    static sigset_t wakeSignals();
    // `mask` without the signals that wake a key wait.
    static void letWakeSignalsIn(sigset_t& mask);
    // The stops and the continue: blocked while the main path restores the
    // terminal, so none takes it back raw behind the restore. The ending
    // signals stay open: a restore stuck on a terminal that takes no more
    // output must not keep them out.
    static sigset_t jobControlSignals();

    // What an ending or a crash tidies up before the program ends, whether
    // or not handlers are installed: the temporary file being written (a
    // name in the directory `directory`, which stays open meanwhile) and the
    // child being fed. A name too long to keep is not noted.
    static void noteTemporaryFile(int directory, const char* name);
    static void forgetTemporaryFile();
    static void noteChild(pid_t child);
    static void forgetChild();

private:
    // Written by the install of each signal before it is read; left
    // unwritten here, so that a start-up touches only what it uses.
    std::array<struct sigaction, NSIG> previous_;
    std::array<bool, NSIG> installed_{};
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
    std::unique_ptr<char[]> stack_;
    stack_t previousStack_{};
    bool stackInstalled_ = false;
};

}  // namespace kadlemor
