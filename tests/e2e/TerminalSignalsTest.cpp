// Signals from outside on a waiting program: every terminating signal
// restores the terminal and ends with 128 + its number, one inherited as
// ignored stays ignored, and a stop gives the terminal to the shell and
// takes it back with the colour in force.

#include <gtest/gtest.h>

#include <sys/types.h>
#include <termios.h>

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
                      Ending{SIGPROF, "Prof"}),
    [](const auto& info) { return std::string(info.param.name); });

// Started under nohup (SIGHUP ignored) or by a shell that ignores SIGQUIT,
// the program keeps the signal ignored and goes on; the break key still ends it.
TEST(InheritedIgnoredSignal, StaysIgnored) {
    for (int signal : {SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        SpawnOptions options;
        options.ignoredSignals = {signal};
        PtySession s(options);
        ASSERT_NO_FATAL_FAILURE(reachQuestionTwoWithTwelveTyped(s));
        s.sendSignal(signal);
        s.type("3");
        const int behindTyped = static_cast<int>(question(2).prompt.size()) + 4;
        ASSERT_TRUE(s.waitFor([&] { return s.cursor().column == behindTyped; })) << dump(s);
        ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
    }
}

// A stop lends the terminal to the shell with the end sequence (colours
// reset); taking it back, the program sends the colour in force again, so
// what is typed next shows in the prompt's colour. The program here leads
// its session, where the kernel discards the stop itself: the terminal is
// lent and taken back at once, as after `fg`.
TEST(StopAndContinue, TextAfterTheTerminalIsTakenBackKeepsItsColour) {
    PtySession s;
    ASSERT_NO_FATAL_FAILURE(reachQuestionTwoWithTwelveTyped(s));
    s.settle();
    const std::size_t before = s.output().size();
    s.sendSignal(SIGTSTP);
    ASSERT_TRUE(s.waitFor([&] {
        return s.output().find("\x1b[?25h\x1b[?7l", before) != std::string::npos;
    })) << "the terminal was not lent and taken back";
    s.type("3");
    const int behindTyped = static_cast<int>(question(2).prompt.size()) + 4;
    ASSERT_TRUE(s.waitFor([&] { return s.cursor().column == behindTyped; })) << dump(s);
    EXPECT_EQ(s.cell(behindTyped - 1, s.cursor().row).text, "3");
    EXPECT_EQ(s.cell(behindTyped - 1, s.cursor().row).foreground, white) << dump(s);
    s.type("\r");
    ASSERT_TRUE(waitForPrompt(s, question(3).prompt)) << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
}

// The process ids of a process's children, from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
    const std::string id = std::to_string(parent);
    std::ifstream in("/proc/" + id + "/task/" + id + "/children");
    std::vector<pid_t> children;
    long child = 0;
    while (in >> child) {
        children.push_back(static_cast<pid_t>(child));
    }
    return children;
}

// A real stop: a job-control shell runs the program as its job, takes the
// terminal while the job is stopped (and reads a line in the settings the
// program found), then `fg` gives it back: raw mode again, and the text
// typed next in the colour in force.
TEST(StopAndContinue, UnderAJobControlShellFgGoesOnInTheColourInForce) {
    SpawnOptions options;
    options.binary = "/bin/sh";
    options.args = {"-mc", "\"$0\"; read line; fg", kadlemorBinary()};
    PtySession s(options);
    ASSERT_NO_FATAL_FAILURE(reachQuestionTwoWithTwelveTyped(s));
    std::vector<pid_t> job = childrenOf(s.pid());
    ASSERT_EQ(job.size(), 1u);
    ::kill(job[0], SIGTSTP);
    ASSERT_TRUE(s.waitFor([&] { return s.termiosDifference().empty(); }))
        << "the stopped job kept the terminal raw: " << s.termiosDifference();
    s.type("\r");
    ASSERT_TRUE(s.waitFor([&] {
        termios now{};
        return s.currentTermios(now) && (now.c_lflag & ICANON) == 0;
    })) << "fg did not give raw mode back";
    s.settle();
    s.type("3");
    ASSERT_TRUE(s.waitFor([&] {
        const Cursor c = s.cursor();
        return c.column > 1 && s.cell(c.column - 1, c.row).text == "3";
    })) << dump(s);
    const Cursor c = s.cursor();
    EXPECT_EQ(s.cell(c.column - 1, c.row).foreground, white) << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
}

}  // namespace
}  // namespace kadlemor::e2e
