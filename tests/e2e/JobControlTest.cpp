// A run stopped from outside and continued in the foreground, as a shell's
// `fg` continues it: the run's own mode is back whatever stopped it, and the
// console asks where the shell left the cursor before it goes on.

#include <gtest/gtest.h>

#include <termios.h>

#include <chrono>
#include <csignal>
#include <string>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

// Reads the program's output until the program stands stopped (or no
// longer stopped): no key wait to watch meanwhile, so only the deadline.
::testing::AssertionResult waitStopped(PtySession& s, bool stopped) {
    const auto deadline = std::chrono::steady_clock::now() + defaultTimeout;
    while (s.programStopped() != stopped) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return ::testing::AssertionFailure() << (stopped ? "never stopped" : "never continued") << dump(s);
        }
        s.pause(10ms);
    }
    return ::testing::AssertionSuccess();
}

// The program at question 1, then stopped by `signal` as a job of the
// stand-in shell.
void stopAtQuestionOne(PtySession& s, int signal) {
    ASSERT_NO_FATAL_FAILURE(reachQuestionOne(s));
    s.settle();
    s.sendSignal(signal);
    ASSERT_TRUE(waitStopped(s, true));
}

SpawnOptions asJob() {
    SpawnOptions options;
    options.asJob = true;
    return options;
}

// SIGSTOP cannot be caught, so the shell finds the run's raw mode, and sets
// its own cooked mode while it has the terminal. Continued, the run must put
// its mode back: in cooked mode the terminal would echo each key beside the
// program's echo and turn Enter into a line feed the line input ignores.
TEST(JobControl, StopThatCannotBeCaughtThenContinueGivesTheRunItsModeBack) {
    PtySession s(asJob());
    ASSERT_NO_FATAL_FAILURE(stopAtQuestionOne(s, SIGSTOP));
    ASSERT_TRUE(s.setTermios(s.termiosAtStart()));
    s.sendSignal(SIGCONT);
    ASSERT_TRUE(waitStopped(s, false));

    EXPECT_TRUE(s.waitFor([&] {
        termios now{};
        return s.currentTermios(now) && (now.c_lflag & (ICANON | ECHO)) == 0 && (now.c_iflag & ICRNL) == 0;
    })) << "the terminal is left in the shell's mode";
    ASSERT_NO_FATAL_FAILURE(expectFiveTypedAloneAndTaken(s));
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
}

// Ctrl-Z's signal from outside: the shell reports the stop and takes the
// next command on rows below the question, and `fg` leaves the cursor in
// column 1 beneath them. The console must ask the cursor again, so the
// typed line starts there and wraps at the screen's 80th column; with the
// column kept from before the stop it would wrap as many columns early as
// the prompt is wide.
TEST(JobControl, StopAndContinueAsksTheCursorAgainAndTypingWrapsAtTheEdge) {
    PtySession s(asJob());
    ASSERT_NO_FATAL_FAILURE(stopAtQuestionOne(s, SIGTSTP));
    termios lent{};
    ASSERT_TRUE(s.currentTermios(lent));
    EXPECT_NE(lent.c_lflag & ICANON, 0U) << "the shell was not given its settings";
    s.writeLocally("\r\n[1]+  Stopped                 kadlemor\r\n$ fg\r\nkadlemor\r\n");
    const Cursor shellLeft = s.cursor();
    ASSERT_EQ(shellLeft.column, 1);
    ASSERT_LT(shellLeft.row, s.rows() - 1) << "the rows below must not scroll" << dump(s);

    const std::size_t beforeContinue = s.output().size();
    s.sendSignal(SIGCONT);
    ASSERT_TRUE(waitStopped(s, false));
    EXPECT_TRUE(s.waitFor([&] { return s.output().find("\x1b[6n", beforeContinue) != std::string::npos; }))
        << "the cursor was not asked again";
    s.settle();

    std::string digits;
    for (int i = 0; i < 9; ++i) {
        digits += "1234567890";
    }
    s.type(digits);
    s.settle();
    EXPECT_EQ(s.row(shellLeft.row), digits.substr(0, 80)) << dump(s);
    EXPECT_EQ(s.row(shellLeft.row + 1), digits.substr(80)) << dump(s);
    EXPECT_EQ(s.cursor().row, shellLeft.row + 1) << dump(s);
    EXPECT_EQ(s.cursor().column, 11) << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
}

}  // namespace
}  // namespace kadlemor::e2e
