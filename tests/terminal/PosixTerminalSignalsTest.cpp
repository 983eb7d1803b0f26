// Signals and endings on the real terminal: the break key, the wake signals,
// the signals that end the program, a crash, restoring, a terminal gone.

#include "terminal/PosixTerminalFixture.h"

#include <dirent.h>

#include <array>

namespace kadlemor {
namespace {

using namespace testing;

// The descriptors the process has open now (the listing's own not counted).
int openDescriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    ::closedir(dir);
    return count - 1;
}

TEST_F(PtyFixture, CtrlCWakesTheReadAsABreakRequest) {
    spawn([&] {
        auto terminal = openOrExit();
        say("ready");
        Key key;
        KeyResult result = terminal->readKey(key);
        say(result == KeyResult::woken ? "interrupted" : "key " + keyText(key));
        bool first = terminal->takeBreakRequest();
        bool second = terminal->takeBreakRequest();
        say(std::string(first ? "taken" : "missing") + (second ? " twice" : " once"));
        terminal->endProgram(255);
    });
    ASSERT_EQ(heard(), "ready");
    type("\x03");
    EXPECT_EQ(heard(), "interrupted");
    EXPECT_EQ(heard(), "taken once");
    EXPECT_EQ(waitChild().status, 255);
    expectRestored();
}

// The break key interrupts a call blocked outside the key wait (the result
// file's write, the wait for the spooler) instead of restarting it, so the
// program can end at once.
TEST_F(PtyFixture, CtrlCInterruptsACallBlockedElsewhere) {
    spawn([&] {
        auto terminal = openOrExit();
        int never[2];
        if (::pipe(never) != 0) {
            ::_exit(91);
        }
        say("ready");
        char byte = 0;
        const ssize_t got = ::read(never[0], &byte, 1);
        say(got < 0 && errno == EINTR ? "interrupted" : "read went on");
        say(terminal->takeBreakRequest() ? "break taken" : "no break");
        terminal->endProgram(255);
    });
    ASSERT_EQ(heard(), "ready");
    ASSERT_TRUE(eventually([&] { return processState(pid_) == 'S'; }));
    type("\x03");
    EXPECT_EQ(heard(), "interrupted");
    EXPECT_EQ(heard(), "break taken");
    EXPECT_EQ(waitChild().status, 255);
}

// A continue that came while the signal was blocked (as it is while the
// terminal is being restored, which lets it in again at its end) wakes the
// next key wait: the terminal may have to be taken back.
TEST_F(PtyFixture, AContinueHeldBackWakesTheNextKeyWait) {
    spawn([&] {
        auto terminal = openOrExit();
        sigset_t cont;
        sigemptyset(&cont);
        sigaddset(&cont, SIGCONT);
        ::sigprocmask(SIG_BLOCK, &cont, nullptr);
        ::raise(SIGCONT);
        ::sigprocmask(SIG_UNBLOCK, &cont, nullptr);
        say("ready");
        Key key;
        say(terminal->readKey(key) == KeyResult::woken ? "woken" : "key " + keyText(key));
        terminal->endProgram(0);
    });
    ASSERT_EQ(heard(), "ready");
    EXPECT_EQ(heard(), "woken");
    EXPECT_EQ(waitChild().status, 0);
}

// The signals that wake a key wait: the break key, a resize and a continue,
// and none of those that end the program or stop it.
TEST(SignalHandlers, WakeSignalsAreTheBreakKeyTheResizeAndTheContinue) {
    struct SignalCase {
        int signal;
        bool wakes;
    };
    const SignalCase cases[] = {
        {SIGINT, true},   {SIGWINCH, true}, {SIGCONT, true},  {SIGTERM, false},
        {SIGHUP, false},  {SIGQUIT, false}, {SIGTSTP, false}, {SIGTTIN, false},
        {SIGTTOU, false}, {SIGUSR1, false}, {SIGALRM, false}, {SIGCHLD, false},
    };
    const sigset_t wake = SignalHandlers::wakeSignals();
    sigset_t all;
    sigfillset(&all);
    SignalHandlers::letWakeSignalsIn(all);
    for (const SignalCase& c : cases) {
        EXPECT_EQ(sigismember(&wake, c.signal) == 1, c.wakes) << "signal " << c.signal;
        EXPECT_EQ(sigismember(&all, c.signal) == 0, c.wakes) << "signal " << c.signal;
    }
}

TEST_F(PtyFixture, TerminationSignalsRestoreAndEndAtOnce) {
    for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF}) {
        SCOPED_TRACE(signal);
        screen_.clear();
        spawn([&] {
            auto terminal = openOrExit();
            // The autowrap switch out before the signal can come, as the
            // first key wait sends it: the bytes seen do not depend on
            // whether the signal beat the wait.
            terminal->write({});
            say("ready");
            Key key;
            while (true) {
                terminal->readKey(key);
            }
        });
        ASSERT_EQ(heard(), "ready");
        ::kill(pid_, signal);
        EXPECT_EQ(waitChild().status, 128 + signal);
        expectRestored();
        drainQuietly();
        EXPECT_EQ(screen_, "\x1b[0m\x1b[?7h\x1b[?25h");
        closeReport();
    }
}

// Never reached: keeps the compiler from seeing the recursion as endless.
volatile int deepest = -1;

int recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == deepest) {
        return 0;
    }
    return recurse(depth + 1) + frame[0];
}

// A stack that overflows: the handler, on a stack of its own, still puts
// the settings and the end sequence back, and the process then dies of
// SIGSEGV as it would have without it.
TEST_F(PtyFixture, StackOverflowRestoresAndDiesOfTheFault) {
    spawn([&] {
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        rlimit stack{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_STACK, &stack);
        auto terminal = openOrExit();
        say("ready");
        say(std::to_string(recurse(0)));
    });
    ASSERT_EQ(heard(), "ready");
    EXPECT_EQ(waitChild().status, 128 + SIGSEGV);
    expectRestored();
    drainQuietly();
    EXPECT_EQ(screen_, "\x1b[0m\x1b[?7h\x1b[?25h");
}

// restore() is for an ending that is not endProgram: the settings and the
// end sequence once, however often it is called. Closing the terminal puts
// the handlers back as they were found, and the alternate signal stack too,
// and closes every descriptor it opened (the terminal's and the wake pipe's).
TEST_F(PtyFixture, RestoreIsOnceAndClosingPutsTheHandlersBack) {
    spawn([&] {
        ::signal(SIGUSR1, SIG_IGN);
        static std::array<char, 64 * 1024> ownStack{};
        stack_t own{};
        own.ss_sp = ownStack.data();
        own.ss_size = ownStack.size();
        if (::sigaltstack(&own, nullptr) != 0) {
            std::_Exit(3);
        }
        const int descriptorsBefore = openDescriptors();
        auto terminal = openOrExit();
        terminal->restore();
        terminal->restore();
        say("restored");
        terminal.reset();
        struct sigaction term {};
        struct sigaction usr1 {};
        struct sigaction winch {};
        ::sigaction(SIGTERM, nullptr, &term);
        ::sigaction(SIGUSR1, nullptr, &usr1);
        ::sigaction(SIGWINCH, nullptr, &winch);
        stack_t stack{};
        ::sigaltstack(nullptr, &stack);
        const bool ownStackBack = stack.ss_sp == ownStack.data() && stack.ss_size == ownStack.size() &&
                                  (stack.ss_flags & SS_DISABLE) == 0;
        say(std::string(term.sa_handler == SIG_DFL ? "default" : "ours") +
            (usr1.sa_handler == SIG_IGN ? " ignored" : " not ignored") +
            (winch.sa_handler == SIG_DFL ? " default" : " ours") +
            (ownStackBack ? " own stack" : " other stack"));
        say(std::to_string(openDescriptors() - descriptorsBefore) + " descriptors left");
    });
    ASSERT_EQ(heard(), "restored");
    expectRestored();
    EXPECT_EQ(heard(), "default ignored default own stack");
    EXPECT_EQ(heard(), "0 descriptors left");
    EXPECT_EQ(waitChild().status, 0);
    drainQuietly();
    EXPECT_EQ(screen_, "\x1b[0m\x1b[?7h\x1b[?25h");
}

// Started with an ending or a crash signal ignored (nohup's SIGHUP, a
// shell's SIGQUIT for a background job), the program keeps it ignored.
TEST_F(PtyFixture, AnEndingSignalInheritedAsIgnoredStaysIgnored) {
    for (int signal : {SIGHUP, SIGQUIT, SIGUSR1, SIGTERM, SIGRTMIN + 1, SIGTRAP}) {
        SCOPED_TRACE(signal);
        spawn([&] {
            ::signal(signal, SIG_IGN);
            auto terminal = openOrExit();
            // Still the disposition itself, as a program started from here inherits it.
            struct sigaction now {};
            ::sigaction(signal, nullptr, &now);
            say(now.sa_handler == SIG_IGN ? "ready, ignored" : "ready, handled");
            Key key;
            for (;;) {
                if (terminal->readKey(key) == KeyResult::key) {
                    say(keyText(key));
                    if (key.code == 'q') {
                        terminal->endProgram(7);
                    }
                }
            }
        });
        ASSERT_EQ(heard(), "ready, ignored");
        ::kill(pid_, signal);
        type("q");
        EXPECT_EQ(heard(), "113:0");
        EXPECT_EQ(waitChild().status, 7);
        expectRestored();
        closeReport();
    }
}

// Each signal that wakes the key wait wakes it once, whether it came during
// the start-up query's wait (which it does not cut short) or while the
// program was busy; the wait after it sleeps, without spinning on what the
// wake left behind.
TEST_F(PtyFixture, AWakeIsTakenOnceAndLeavesNoBusyWait) {
    spawn([&] {
        auto terminal = openOrExit();
        terminal->startCursor();
        say("asked");
        busyFor(300);
        Key key;
        for (;;) {
            if (terminal->readKey(key) == KeyResult::key) {
                say(keyText(key));
                if (key.code == 'q') {
                    terminal->endProgram(0);
                }
                continue;
            }
            std::string line = "woken";
            line += terminal->takeBreakRequest() ? " break" : "";
            ScreenSize size;
            std::optional<CellPosition> cursor;
            line += terminal->takeResize(size, cursor) ? " resize" : "";
            say(line);
        }
    });
    ASSERT_TRUE(screenShows(startQuery));
    winsize ws{};
    ws.ws_col = 90;
    ws.ws_row = 30;
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
    ASSERT_EQ(heard(), "asked");
    ::kill(pid_, SIGINT);
    EXPECT_EQ(heard(), "woken break resize");
    ::usleep(300000);  // a spinning wait would burn this time
    type("q");
    EXPECT_EQ(heard(), "113:0");
    ChildEnd end = waitChild();
    EXPECT_EQ(end.status, 0);
    EXPECT_LT(end.cpuSeconds, 0.15);
}

// The hangup that closing the master sends is ignored here, so the end comes
// from the failing read or write itself.
class GoneTerminal : public PtyFixture {
protected:
    void expectHangupStatus(bool reading) {
        spawn([&] {
            auto terminal = openOrExit();
            ::signal(SIGHUP, SIG_IGN);
            say("ready");
            Key key;
            while (true) {
                if (reading) {
                    terminal->readKey(key);
                } else {
                    terminal->write("abc");
                    ::usleep(5000);
                }
            }
        });
        ASSERT_EQ(heard(), "ready");
        ::usleep(50000);
        closeMaster();
        ::usleep(300000);  // a spinning child would burn this time
        ChildEnd end = waitChild();
        EXPECT_EQ(end.status, 129);
        EXPECT_LT(end.cpuSeconds, 0.15);
    }
};

TEST_F(GoneTerminal, ReadEndsTheProgramWithoutSpinning) { expectHangupStatus(true); }

TEST_F(GoneTerminal, WriteEndsTheProgram) { expectHangupStatus(false); }

}  // namespace
}  // namespace kadlemor
