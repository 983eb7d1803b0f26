// The harness itself, against small shell programs: if these fail, the
// program's end-to-end results mean nothing.

#include <gtest/gtest.h>

#include <csignal>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

// Each test starts a short /bin/sh script through the harness and checks what comes back: screen
// cells, exit status, terminal settings or pipe output. The scripts' effects are known in advance,
// so a mismatch points at the harness. Tests that type, signal or hang up first wait for text from
// the script, so the action cannot arrive before the script has started.
SpawnOptions shell(const std::string& script) {
    SpawnOptions options;
    options.binary = "/bin/sh";
    options.args = {"-c", script};
    return options;
}

TEST(Harness, ReadsTextColoursBlinkCursorAndExitCode) {
    // printf itself decodes the octal escapes, since the C++ literal is raw. SGR 94 is terminal
    // index 12, which becomes 9 once red and blue are swapped; 91 is index 9 and becomes 12. 25
    // ends the blink before the fourth cell.
    PtySession s(shell(R"(printf '\033[94mAB\033[5;91mC\033[25;97m\342\225\224\033[0m\r\nx'; exit 7)"));
    auto status = s.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 7);
    EXPECT_EQ(s.row(1), "ABC\u2554");
    EXPECT_EQ(s.row(2), "x");
    EXPECT_EQ(s.cell(1, 1).foreground, 9);
    EXPECT_FALSE(s.cell(1, 1).blink);
    EXPECT_EQ(s.cell(3, 1).foreground, 12);
    EXPECT_TRUE(s.cell(3, 1).blink);
    EXPECT_EQ(s.cell(4, 1).foreground, 15);
    EXPECT_EQ(s.cell(4, 1).text, "\u2554");
    EXPECT_FALSE(s.cell(4, 1).blink);
    EXPECT_EQ(s.cell(1, 2).foreground, -1);
    EXPECT_TRUE(s.cell(1, 2).backgroundDefault);
    EXPECT_EQ(s.cursor().column, 2);
    EXPECT_EQ(s.cursor().row, 2);
}

// The cursor is put at row 3, column 5, so the reply is ESC [ 3 ; 5 R: six bytes, hence count=6.
// Raw mode lets dd read them without a newline, and od prints ESC as 033.
TEST(Harness, AnswersTheCursorQueryAndCarriesTypedKeys) {
    // Raw mode, ask, then show what came back and one typed key.
    PtySession s(shell(
        "stty raw -echo; printf '\\033[3;5H\\033[6n'; "
        "r=$(dd bs=1 count=6 2>/dev/null | od -An -c | tr -d ' \\n'); "
        "printf '\\033[1;1Hreply=%s' \"$r\"; "
        "k=$(dd bs=1 count=1 2>/dev/null); printf ' key=%s' \"$k\"; stty sane"));
    ASSERT_TRUE(s.waitForText("reply="));
    EXPECT_EQ(s.row(1), "reply=033[3;5R");
    s.type("q");
    ASSERT_TRUE(s.waitForText("key=q"));
    auto status = s.waitExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
}

TEST(Harness, SeesTerminalSettingsLeftChanged) {
    PtySession kept(shell("exit 0"));
    ASSERT_TRUE(kept.waitExit());
    EXPECT_EQ(kept.termiosDifference(), "");

    // The changed settings can still be read after the shell has ended because the parent keeps
    // its own slave descriptor open.
    PtySession changed(shell("stty -echo -icanon"));
    ASSERT_TRUE(changed.waitExit());
    EXPECT_NE(changed.termiosDifference(), "");
}

TEST(Harness, SeesColoursAndAutowrapLeftBehind) {
    PtySession clean(shell("printf '\\033[94mX\\033[0m\\r\\n'"));
    ASSERT_TRUE(clean.waitExit());
    EXPECT_EQ(terminalLeftProblems(clean), "");

    // No reset follows here, so blink and light blue stay set, and ?7l leaves autowrap off.
    PtySession left(shell("printf '\\033[5;94m\\033[?7lX\\r\\n'"));
    ASSERT_TRUE(left.waitExit());
    std::string problems = terminalLeftProblems(left);
    EXPECT_NE(problems.find("colours"), std::string::npos) << problems;
    EXPECT_NE(problems.find("autowrap"), std::string::npos) << problems;
}

TEST(Harness, SignalsAndSizes) {
    // exec gives sleep the shell's pid, so SIGTERM kills the waited-for child directly: 128 + 15 =
    // 143. stty prints rows before columns.
    SpawnOptions options = shell("stty size; exec sleep 30");
    options.columns = 40;
    options.rows = 10;
    PtySession s(options);
    ASSERT_TRUE(s.waitForText("10 40"));
    s.sendSignal(SIGTERM);
    auto status = s.waitExit();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->shellStatus(), 143);
    EXPECT_LT(status->cpuSeconds(), 5.0);
}

TEST(Harness, CtrlCRaisesSigintThroughTheLineDiscipline) {
    PtySession s(shell("printf ready; exec sleep 30"));
    ASSERT_TRUE(s.waitForText("ready"));
    s.type("\x03");
    auto status = s.waitExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->signal, SIGINT);
}

TEST(Harness, ClosingTheMasterHangsUpTheProgram) {
    PtySession s(shell("printf ready; exec sleep 30"));
    ASSERT_TRUE(s.waitForText("ready"));
    s.closeMaster();
    auto status = s.waitExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->signal, SIGHUP);
}

TEST(Harness, RunsWithoutControllingTerminal) {
    // The subshell contains the failed redirection, which could otherwise end the whole script
    // before it reaches exit 3.
    DetachedRun run = runWithoutTerminal("/bin/sh", {"-c", "if (: </dev/tty) 2>/dev/null; then echo tty; else echo none >&2; fi; exit 3"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status.code, 3);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_NE(run.standardError.find("none"), std::string::npos);
}

}  // namespace
}  // namespace kadlemor::e2e
