// The terminal around the dialogue: endings by hangup, no terminal at all,
// redirected standard streams, and narrow and wide screens. (Endings by
// signal: TerminalSignalsTest.cpp.)

#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

// The terminal goes away under a waiting program: it ends at once, as after
// SIGHUP, and never spins on the dead terminal. The hangup signals only the
// session leader: started by a shell that ignores it, the program learns of
// the hangup from its failing read alone.
class Hangup : public ::testing::TestWithParam<bool> {};

TEST_P(Hangup, EndsAtOnceWithoutSpinning) {
    const bool underShell = GetParam();
    SpawnOptions options;
    if (underShell) {
        options.binary = "/bin/sh";
        options.args = {"-c", "trap '' HUP; \"$0\"; exit $?", kadlemorBinary()};
    }
    PtySession s(options);
    ASSERT_NO_FATAL_FAILURE(reachQuestionTwoWithTwelveTyped(s));
    s.closeMaster();
    auto status = s.waitExit();
    ASSERT_TRUE(status) << "still running after the hangup";
    EXPECT_EQ(status->shellStatus(), 129) << status->describe();
    // The whole run's CPU time (the shell's includes the program's): a bound
    // that only a spinning loop exceeds.
    EXPECT_LT(status->cpuSeconds(), 0.5);
}

// Hung up while the start-up query waits for its answer (which never
// comes): the failing read ends the program there, without spinning
// through the rest of the wait.
TEST(HangupAtStartUp, EndsAtOnceWithoutSpinning) {
    SpawnOptions options;
    options.binary = "/bin/sh";
    options.args = {"-c", "trap '' HUP; \"$0\"; exit $?", kadlemorBinary()};
    options.answerQueries = false;
    PtySession s(options);
    ASSERT_TRUE(s.waitFor([&] { return s.output().find("\x1b[c") != std::string::npos; }));
    s.closeMaster();
    auto status = s.waitExit();
    ASSERT_TRUE(status) << "still running after the hangup";
    EXPECT_EQ(status->shellStatus(), 129) << status->describe();
    // The answer is waited for 200 ms: spinning through it costs about that.
    EXPECT_LT(status->cpuSeconds(), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Terminal, Hangup, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "UnderAShell" : "SessionLeader");
                         });

TEST(NoTerminal, OneLineOnStandardErrorAndStatusOne) {
    DetachedRun run = runWithoutTerminal();
    ASSERT_TRUE(run.finished) << "waited for a terminal that is not there";
    EXPECT_TRUE(run.status.exited) << run.status.describe();
    EXPECT_EQ(run.status.code, 1);
    EXPECT_EQ(run.standardOutput, "");
    ASSERT_FALSE(run.standardError.empty());
    EXPECT_EQ(run.standardError.find('\n'), run.standardError.size() - 1)
        << "exactly one line: " << run.standardError;
    EXPECT_EQ(run.standardError.find('\x1b'), std::string::npos);
}

TEST(StandardStreams, NeitherFeedNorCaptureTheDialogue) {
    SpawnOptions options;
    options.files = {{"answers", "1\r5\r200\r"}};
    options.standardInput = "answers";
    options.standardOutput = "captured";
    options.rows = 40;
    PtySession s(options);
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectIntroWaitsThenFirstQuestionUntouched(s, "the file"));
    EXPECT_EQ(readFile(s.workDir() + "/captured"), "");
}

// Started with its standard streams closed, the program's terminal gets
// the lowest descriptor, 0, and is a terminal all the same.
TEST(StandardStreams, ClosedOnesLeaveTheDialogueWhole) {
    SpawnOptions options;
    options.binary = "/bin/sh";
    options.args = {"-c", "exec \"$0\" <&- >&- 2>&-", kadlemorBinary()};
    PtySession s(options);
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    s.type("x");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
}

// 79-column lines on 40 columns: the glyph in the last column moves the
// cursor to the next row at once, and the line end after the rest adds no
// empty row.
TEST(NarrowTerminal, FortyColumnsWrapByTheConsolesRules) {
    SpawnOptions options;
    options.columns = 40;
    options.rows = 60;
    PtySession s(options);
    ASSERT_TRUE(s.waitForText("Stisknete libovolnou klavesu pro zacatek")) << dump(s);
    s.settle();
    const std::string h = "\u2550";
    EXPECT_EQ(s.row(1), "\u2554" + repeated(h, 39)) << dump(s);
    EXPECT_EQ(s.row(2), repeated(h, 38) + "\u2557");
    EXPECT_EQ(s.row(3), "\u2560" + repeated(h, 27) + " KADLEMOR. V");
    EXPECT_EQ(s.row(4), "erze 0,27. " + repeated(h, 27) + "\u2563");
    EXPECT_EQ(s.row(5), "\u255A" + repeated(h, 39));
    EXPECT_EQ(s.row(6), repeated(h, 38) + "\u255D");
    EXPECT_EQ(s.row(7), "");
    for (int c = 1; c <= 40; ++c) {
        EXPECT_EQ(s.cell(c, 4).foreground, c <= 39 ? lightBlue : -1) << "column " << c;
    }

    s.type("\r");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);
    EXPECT_EQ(s.row(1), boxTop(21));
    s.type("5\r");
    // Question 2's hint (52 columns) and prompt (55) take two rows each.
    ASSERT_TRUE(s.waitFor([&] {
        return s.row(s.cursor().row) == "D skutecnou):" && s.cursor().column == 15;
    })) << dump(s);
    int r = s.cursor().row;
    EXPECT_EQ(s.row(r - 1), "Zadej frekvenci CPU v MHZ (u Cyrixu a AM") << dump(s);
    EXPECT_EQ(s.row(r - 2), "h frekvence.");
    EXPECT_EQ(s.row(r - 3), "Pokud mate vice procesoru, sectete jejic");
    EXPECT_EQ(s.row(r - 4), "");
    s.type("200\r");
    ASSERT_TRUE(waitForPrompt(s, question(3).prompt)) << dump(s);
    s.type("2\r");
    ASSERT_TRUE(waitForPrompt(s, question(4).prompt)) << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
}

TEST(WideTerminal, TwoHundredColumnsKeepEveryLineOnItsRow) {
    SpawnOptions options;
    options.columns = 200;
    options.rows = 30;
    PtySession s(options);
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    s.settle();
    EXPECT_EQ(s.row(1), boxTop(77)) << dump(s);
    EXPECT_EQ(s.row(2), bannerMiddle());
    EXPECT_EQ(s.row(3), boxBottom(77));
    EXPECT_EQ(s.row(25), startPrompt);
    s.type("\r");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);
    s.type("5\r");
    ASSERT_TRUE(waitForPrompt(s, question(2).prompt)) << dump(s);
    EXPECT_EQ(s.row(s.cursor().row - 1), "Pokud mate vice procesoru, sectete jejich frekvence.");
    s.type("200\r");
    ASSERT_TRUE(waitForPrompt(s, question(3).prompt)) << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
}

// Settings the shell left that differ from the usual ones come back exactly.
TEST(TerminalSettings, UnusualStartSettingsAreRestoredExactly) {
    SpawnOptions options;
    options.adjustTermios = [](termios& t) {
        t.c_iflag |= IXANY | IUTF8;
        t.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL | ECHOKE);
        t.c_cc[VERASE] = 8;
        t.c_cc[VKILL] = 21;
        t.c_cc[VMIN] = 4;
        t.c_cc[VTIME] = 3;
    };
    PtySession s(options);
    ASSERT_NO_FATAL_FAILURE(reachQuestionTwoWithTwelveTyped(s));
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
    EXPECT_TRUE(s.termiosAtStart().c_iflag & IXANY);
}

// A terminal that cannot tell its size is taken as 80 by 25.
TEST(TerminalSize, UnknownSizeIsEightyByTwentyFive) {
    SpawnOptions options;
    options.reportSize = false;
    PtySession s(options);
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    EXPECT_EQ(s.row(1), bannerMiddle()) << dump(s);
    EXPECT_EQ(s.row(24), startPrompt);
    s.type("\r");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);
    EXPECT_EQ(s.row(1), boxTop(21));
    EXPECT_EQ(s.row(16), trimmed(question(1).prompt));
}

// Far too small for the texts: everything wraps and scrolls, and a whole run
// still ends normally. The lines alternate between an answer for the menus
// and entries and one for the yes/no questions and the offers, so each
// question takes at most two; the last one is the final screen's key.
TEST(TerminalSize, TinyTerminalStillRunsToTheEnd) {
    SpawnOptions options;
    options.columns = 9;
    options.rows = 3;
    PtySession s(options);
    // The intro's last row ends with the rest of its key prompt.
    ASSERT_TRUE(s.waitFor([&] { return s.output().find("u...\r\n") != std::string::npos; }))
        << dump(s);
    std::string lines = "\r";
    for (int i = 0; i < 30; ++i) {
        lines += "1\rn\r";
    }
    s.type(lines);
    auto status = s.waitExit();
    ASSERT_TRUE(status) << dump(s);
    EXPECT_TRUE(status->exited) << status->describe();
    EXPECT_EQ(status->code, 0);
    // The final prompt, from column 1, in rows of nine.
    std::string wrapped;
    for (std::size_t i = 0; i < finalPrompt.size(); i += 9) {
        wrapped += std::string(finalPrompt.substr(i, 9)) + (i + 9 < finalPrompt.size() ? "\r\n" : "");
    }
    EXPECT_NE(s.output().find(wrapped), std::string::npos) << "no final screen";
    EXPECT_EQ(s.termiosDifference(), "");
}

// What the program sends the terminal itself, apart from the dialogue,
// follows the environment: under NO_COLOR the background is not asked and
// the end leaves the colours alone (none was set); for TERM=dumb there is no query, no autowrap switch and no
// end sequence at all.
TEST(TerminalEnvironment, TheTerminalsOwnSequencesFollowNoColorAndDumb) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> sent;
        std::vector<std::string> notSent;
    };
    const std::string end = "\x1b[0m\x1b[?7h\x1b[?25h";
    const std::string startQuery = "\x1b[6n\x1b]11;?\x1b\\\x1b[c";
    const Case cases[] = {
        {"usual", {"NO_COLOR"}, {"\x1b[?7l", startQuery, end}, {}},
        {"empty NO_COLOR", {"NO_COLOR="}, {"\x1b[?7l", startQuery, end}, {}},
        {"NO_COLOR: no background asked", {"NO_COLOR=1"}, {"\x1b[?7l", "\x1b[6n\x1b[c", "\x1b[?7h\x1b[?25h"},
         {end, "\x1b]"}},
        {"dumb", {"TERM=dumb"}, {}, {"\x1b[?7l", "\x1b[6n", "\x1b]", "\x1b[c", "\x1b[?7h", "\x1b[?25h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpawnOptions options;
        options.environment = c.environment;
        PtySession s(options);
        ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
        s.type("\r");
        ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);
        ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
        for (const std::string& sequence : c.sent) {
            EXPECT_NE(s.output().find(sequence), std::string::npos) << ::testing::PrintToString(sequence);
        }
        for (const std::string& sequence : c.notSent) {
            EXPECT_EQ(s.output().find(sequence), std::string::npos) << ::testing::PrintToString(sequence);
        }
        if (!c.sent.empty()) {
            const std::string& last = c.sent.back();
            EXPECT_EQ(s.output().substr(s.output().size() - std::min(s.output().size(), last.size())), last)
                << "the end sequence comes last";
        }
    }
}

}  // namespace
}  // namespace kadlemor::e2e
