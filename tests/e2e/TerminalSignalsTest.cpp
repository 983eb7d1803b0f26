// Signals from outside on a waiting program: every terminating signal
// restores the terminal and ends with 128 + its number, also while the
// terminal reads nothing; a crash restores it and then dies of its signal;
// one inherited as ignored stays ignored, one inherited as blocked does not
// stay blocked; and a stop gives the terminal to the shell and takes it back
// with the colour in force.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

struct Ending {
    int signal;
    const char* name;
};

class TerminatingSignal : public ::testing::TestWithParam<Ending> {};

// The settings as found, the screen as it was, and what a program after
// this one writes shows in the terminal's own colours and wraps at the edge.
TEST_P(TerminatingSignal, RestoresTheTerminalAndEndsWithItsStatus) {
    PtySession s;
    ASSERT_NO_FATAL_FAILURE(reachQuestionTwoWithTwelveTyped(s));
    s.settle();
    const std::string screen = s.screenText();
    const Cursor cursor = s.cursor();
    ASSERT_EQ(s.cell(cursor.column - 1, cursor.row).foreground, white) << dump(s);
    s.sendSignal(GetParam().signal);
    auto status = s.waitExit();
    ASSERT_TRUE(status) << "still running after the signal" << dump(s);
    EXPECT_EQ(status->shellStatus(), 128 + GetParam().signal) << status->describe();
    EXPECT_EQ(s.termiosDifference(), "");
    EXPECT_EQ(s.screenText(), screen) << dump(s);
    EXPECT_EQ(s.cursor().column, cursor.column);
    EXPECT_EQ(s.cursor().row, cursor.row);
    const std::string& output = s.output();
    const std::string cursorVisible = "\x1b[?25h";
    ASSERT_GE(output.size(), cursorVisible.size());
    EXPECT_EQ(output.substr(output.size() - cursorVisible.size()), cursorVisible);

    s.writeLocally("\r\n" + std::string(static_cast<std::size_t>(s.columns()) + 1, 'W'));
    EXPECT_EQ(s.row(s.cursor().row), "W") << "autowrap still off" << dump(s);
    EXPECT_EQ(s.cursor().column, 2);
    EXPECT_EQ(s.cell(1, s.cursor().row).foreground, -1) << "colours not reset";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminatingSignal,
    ::testing::Values(Ending{SIGTERM, "Term"}, Ending{SIGHUP, "Hup"}, Ending{SIGQUIT, "Quit"},
                      Ending{SIGUSR1, "Usr1"}, Ending{SIGUSR2, "Usr2"}, Ending{SIGALRM, "Alrm"},
                      Ending{SIGXCPU, "Xcpu"}, Ending{SIGVTALRM, "Vtalrm"},
                      Ending{SIGPROF, "Prof"}, Ending{SIGIO, "Io"}, Ending{SIGPWR, "Pwr"},
                      Ending{SIGSTKFLT, "Stkflt"}, Ending{SIGRTMIN, "Rtmin"},
                      Ending{SIGRTMIN + 7, "Rtmin7"}, Ending{SIGRTMAX, "Rtmax"}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings as found, the end sequence last; then the signal's own
// default action, a death by that signal (and its core dump, where the
// limit allows one and the kernel writes it beside the program).
class CrashSignal : public ::testing::TestWithParam<Ending> {};

TEST_P(CrashSignal, RestoresTheTerminalThenDiesOfTheSignal) {
    // AddressSanitizer turns core dumps off itself.
    const bool dumps = GetParam().signal == SIGSEGV && !underAddressSanitizer() &&
                       readFile("/proc/sys/kernel/core_pattern") == "core\n";
    SpawnOptions options;
    options.limits = {{RLIMIT_CORE, dumps ? RLIM_INFINITY : 0}};
    PtySession s(options);
    ASSERT_NO_FATAL_FAILURE(reachQuestionTwoWithTwelveTyped(s));
    s.settle();
    s.sendSignal(GetParam().signal);
    auto status = s.waitExit();
    ASSERT_TRUE(status) << "still running after the signal" << dump(s);
    EXPECT_FALSE(status->exited) << status->describe();
    EXPECT_EQ(status->signal, GetParam().signal) << status->describe();
    if (dumps) {
        EXPECT_TRUE(status->coreDumped);
    }
    EXPECT_EQ(s.termiosDifference(), "");
    const std::string end = "\x1b[0m\x1b[?7h\x1b[?25h";
    const std::string& output = s.output();
    ASSERT_GE(output.size(), end.size());
    EXPECT_EQ(output.substr(output.size() - end.size()), end);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CrashSignal,
    ::testing::Values(Ending{SIGSEGV, "Segv"}, Ending{SIGBUS, "Bus"}, Ending{SIGILL, "Ill"},
                      Ending{SIGFPE, "Fpe"}, Ending{SIGABRT, "Abrt"}, Ending{SIGSYS, "Sys"},
                      Ending{SIGTRAP, "Trap"}),
    [](const auto& info) { return std::string(info.param.name); });

// A parent's mask does not outlive the start: the signals it blocked end
// the program, or break it, as usual.
TEST(InheritedBlockedSignal, IsUnblocked) {
    struct Case {
        const char* what;
        int send;            // sent from outside, or 0 for Ctrl-C typed
        int status;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"SIGHUP", SIGHUP, 128 + SIGHUP},
        {"Ctrl-C", 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpawnOptions options;
        options.blockedSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
        PtySession s(options);
        ASSERT_NO_FATAL_FAILURE(reachQuestionTwoWithTwelveTyped(s));
        if (c.send != 0) {
            s.sendSignal(c.send);
        } else {
            s.type("\x03");
        }
        auto status = s.waitExit(3s);
        ASSERT_TRUE(status) << "the signal stayed blocked" << dump(s);
        EXPECT_EQ(status->shellStatus(), c.status) << status->describe();
        EXPECT_EQ(s.termiosDifference(), "");
    }
}

// The number of the system call the process is blocked in, from /proc;
// -1 while it runs or where it cannot be told.
long blockedInCall(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    in >> number;
    return in ? number : -1;
}

// Waits until the program is blocked in a write to the terminal.
void waitBlockedInWrite(PtySession& s) {
    const auto until = std::chrono::steady_clock::now() + defaultTimeout;
    while (blockedInCall(s.pid()) != SYS_write && std::chrono::steady_clock::now() < until) {
        ::usleep(10000);
    }
    ASSERT_EQ(blockedInCall(s.pid()), SYS_write) << "the program never blocked in a write";
}

// Wrong answers typed at question 1 and left unread, each answered on the
// screen, until the terminal's output queue is full.
void floodWithWrongAnswers(PtySession& s) {
    std::string flood;
    for (int i = 0; i < 400; ++i) {
        flood += "x\r";
    }
    s.typeUnread(flood);
}

// A terminal that has stopped reading, its output stopped (as XOFF does)
// or its output queue full (the program answering a flood of wrong
// answers): the program blocks in a write. An ending signal, or the break
// key, must end it at once all the same, with the settings restored; what
// the terminal cannot take is dropped, and so are the keys typed meanwhile,
// which would otherwise reach the shell as a command line.
TEST(StalledTerminal, EndingsDoNotWaitForIt) {
    enum class Stall { stopped, full };
    struct Case {
        const char* what;
        Stall stall;
        int send;  // sent from outside, or 0 for Ctrl-C typed
        int status;
    };
    const Case cases[] = {
        {"stopped, SIGTERM", Stall::stopped, SIGTERM, 128 + SIGTERM},
        {"stopped, SIGHUP", Stall::stopped, SIGHUP, 128 + SIGHUP},
        {"stopped, SIGQUIT", Stall::stopped, SIGQUIT, 128 + SIGQUIT},
        {"stopped, SIGUSR1", Stall::stopped, SIGUSR1, 128 + SIGUSR1},
        {"stopped, SIGINT sent", Stall::stopped, SIGINT, 255},
        {"stopped, Ctrl-C typed", Stall::stopped, 0, 255},
        {"full, SIGTERM", Stall::full, SIGTERM, 128 + SIGTERM},
        {"full, SIGINT sent", Stall::full, SIGINT, 255},
        {"full, Ctrl-C typed", Stall::full, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession s;
        ASSERT_NO_FATAL_FAILURE(reachQuestionOne(s));
        if (c.stall == Stall::stopped) {
            s.stopOutput();
            s.typeUnread("1");
        } else {
            floodWithWrongAnswers(s);
        }
        ASSERT_NO_FATAL_FAILURE(waitBlockedInWrite(s));
        ::usleep(100000);
        ASSERT_EQ(blockedInCall(s.pid()), SYS_write);
        s.typeUnread("12");

        if (c.send != 0) {
            s.sendSignal(c.send);
        } else {
            s.typeUnread("\x03");
        }
        auto status = s.waitExitUnread(1s);
        ASSERT_TRUE(status) << "still waiting for the terminal a second later";
        EXPECT_EQ(status->shellStatus(), c.status) << status->describe();
        EXPECT_EQ(s.termiosDifference(), "");
        EXPECT_EQ(s.takeUnreadInput(), "") << "keys left for the shell";
    }
}

// A terminal that has stopped reading, its output queue full to the last
// byte, and then reads again: the end sequence comes after whatever of the
// screen it had taken, so a program after this one shows in the terminal's
// own colours, wraps at the edge and has its cursor. The screen output it
// had not taken is gone instead.
TEST(StalledTerminal, GetsTheEndSequenceOnceItReadsAgain) {
    struct Case {
        const char* what;
        int send;
        int status;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"SIGHUP", SIGHUP, 128 + SIGHUP},
        {"SIGQUIT", SIGQUIT, 128 + SIGQUIT},
        // Ctrl-C typed would have the kernel drop the output queue itself.
        {"SIGINT sent", SIGINT, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession s;
        ASSERT_NO_FATAL_FAILURE(reachQuestionOne(s));
        floodWithWrongAnswers(s);
        ASSERT_NO_FATAL_FAILURE(waitBlockedInWrite(s));
        s.fillOutputQueue();

        s.sendSignal(c.send);
        auto status = s.waitExitUnread(3s);
        ASSERT_TRUE(status) << "still waiting for the terminal";
        EXPECT_EQ(status->shellStatus(), c.status) << status->describe();
        s.pause(200ms);
        const std::string end = "\x1b[0m\x1b[?7h\x1b[?25h";
        const std::string& output = s.output();
        ASSERT_GE(output.size(), end.size());
        EXPECT_EQ(output.substr(output.size() - end.size()), end)
            << "the terminal read last: " << ::testing::PrintToString(output.substr(output.size() - end.size()));
        EXPECT_EQ(s.termiosDifference(), "");

        s.writeLocally("\r\n" + std::string(static_cast<std::size_t>(s.columns()) + 1, 'W'));
        EXPECT_EQ(s.row(s.cursor().row), "W") << "autowrap still off" << dump(s);
        EXPECT_EQ(s.cell(1, s.cursor().row).foreground, -1) << "colours not reset";
    }
}

}  // namespace
}  // namespace kadlemor::e2e
