#pragma once

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <memory>

#include "posix/UniqueFd.h"

namespace kadlemor {

class TerminalDevice;

// Installs a handler for every signal the run cares about, for the life of
// the object, and puts the previous actions back at its end:
//
//   SIGINT              the break key: sets a flag and does nothing more
//   SIGWINCH            a resize: recorded for the main path to act on
//   every other signal  removes the temporary result file, sends SIGTERM to
//   whose default       a spooler being fed, drops the screen output the
//   action ends the     terminal has not taken, restores the found settings
//   process (SIGTERM,   and sends the end sequence; then it gives the
//   SIGHUP, SIGQUIT,    spooler a moment and SIGKILL, and ends the program
//   SIGIO, SIGPWR, the  with 128 + the signal
//   real-time signals, ...)
//   SIGSEGV, SIGBUS,    the same tidying and restore, then the signal's own
//   SIGILL, SIGFPE,     default action, so that a core dump is still made
//   SIGABRT, SIGSYS, SIGTRAP
//   SIGTSTP, SIGTTIN,   lends the terminal to the shell, stops, and takes
//   SIGTTOU             the terminal back once continued
//   SIGCONT             takes the terminal back in the foreground, if it is
//                       still lent or a SIGSTOP left the shell's settings
//
// The temporary file and the spooler are those the channels noted in
// Leftovers. A stop, ending or crash signal that was inherited as ignored
// stays ignored: nohup ignores SIGHUP, a shell ignores SIGQUIT for a
// background job, and the process ignores SIGPIPE and SIGXFSZ for its own
// sake.
//
// The break key, the resize and the continue wake a key wait through a pipe
// of their own, which the wait watches beside the terminal. A signal that
// arrives between the look at the flags and the wait leaves a byte in the
// pipe, so no signal has to be blocked on the way to a wait. Only the break
// key interrupts other calls (no SA_RESTART). The others restart what they
// interrupt, so that setting raw mode from the background stops the program
// until `fg` and then goes through, and a resize during the printout leaves
// the spooler alone. The handlers run on a stack of their own, so that the
// terminal can still be restored after the program's stack has overflowed.
//
// Only one set of handlers may exist at a time, because the flags belong to
// the process.
class SignalHandlers {
public:
    explicit SignalHandlers(TerminalDevice& device);
    ~SignalHandlers();
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

    // Returns true once for each press of the break key. `breakPending`
    // looks without taking it.
    static bool takeBreak();
    static bool breakPending();
    // Returns true once after one or more resizes.
    static bool takeResize();
    // Returns true once after the terminal has been taken back from the
    // shell.
    static bool takeResumed();
    // Returns true once after a signal that wakes a key wait, and clears
    // the flag.
    static bool takeWoken();

    // This descriptor becomes readable once a signal that wakes a key wait
    // has come. It is -1 when no handlers are installed or the pipe could
    // not be made.
    static int wakeFd();
    // Empties the pipe behind wakeFd. The bytes carry no meaning; the flags
    // say which signals came.
    static void drainWakes();
    // The signals that wake a key wait. Where there is no pipe, they are
    // blocked from the look at the flags until the wait itself lets them in,
    // so that none slips through the gap.
    static sigset_t wakeSignals();
    // Removes the signals that wake a key wait from `mask`.
    static void letWakeSignalsIn(sigset_t& mask);
    // The stops and the continue. They are blocked while the main path
    // restores the terminal, so that none of them can put raw mode back
    // behind the restore. The ending signals stay open, because a restore
    // stuck on a terminal that takes no more output must not keep them out.
    static sigset_t jobControlSignals();

private:
    // Each entry is written by the install of its signal before anything
    // reads it. It is left uninitialised here so that start-up touches only
    // the entries it uses.
    std::array<struct sigaction, NSIG> previous_;
    std::array<bool, NSIG> installed_{};
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
    std::unique_ptr<char[]> stack_;
    stack_t previousStack_{};
    bool stackInstalled_ = false;
};

}  // namespace kadlemor
