// A whole run that writes the result file and prints through the print
// spooler (a private CUPS scheduler: nothing reaches a real printer).

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"
#include "e2e/ResultRun.h"
#include "support/PrivateCups.h"

namespace kadlemor::e2e {
namespace {

using kadlemor::testing::PrivateCups;
using kadlemor::testing::ScopedEnv;

// A printer device would take every printout here, so none is made where
// one is present.
class Printout : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/dev/lp0", F_OK) == 0) {
            GTEST_SKIP() << "a parallel printer device is present; the printout would go there";
        }
    }
};

// A stand-in spooler "lp" in a directory of its own, which also records there.
class StandInSpooler {
public:
    explicit StandInSpooler(const std::string& script)
        : bin_(std::filesystem::temp_directory_path() /
               ("kadlemor-lp-" + std::to_string(::getpid()) + "-" + std::to_string(++count_))),
          path_("PATH", bin_.string() + ":/usr/bin:/bin"),
          record_("FAKE_LP_DIR", bin_.string()) {
        std::filesystem::create_directories(bin_);
        std::ofstream(bin_ / "lp") << "#!/bin/sh\n" << script;
        std::filesystem::permissions(bin_ / "lp", std::filesystem::perms::owner_all);
    }
    ~StandInSpooler() {
        std::error_code ignored;
        std::filesystem::remove_all(bin_, ignored);
    }
    StandInSpooler(const StandInSpooler&) = delete;
    StandInSpooler& operator=(const StandInSpooler&) = delete;

    const std::filesystem::path& dir() const { return bin_; }

private:
    static inline int count_ = 0;
    std::filesystem::path bin_;
    ScopedEnv path_;
    ScopedEnv record_;
};

TEST_F(Printout, RunWritesTheFileAndPrintsTheSameResult) {
    if (!PrivateCups::installed()) {
        GTEST_SKIP() << "cupsd is not installed";
    }
    PrivateCups cups;
    ASSERT_TRUE(cups.start()) << cups.problem();
    ASSERT_TRUE(cups.addQueue()) << cups.problem();

    PtySession s;  // inherits CUPS_SERVER
    // Every answer of the 25 questions (the CD-ROM speed among them), typed ahead.
    ASSERT_TRUE(reachFileOffer(s, "3\r200\r2\r64\r2\r24\r3\ra\r2\r4.0\r1\r3\rn\r2\r3\r1\r2\r2\r3\r4\r3\r3\r1\r5\r3\r"));
    s.type("a\r");
    ASSERT_TRUE(s.waitForText("Vysledek testu byl zapsan do souboru VYSLEDEK.TXT.")) << dump(s);
    s.type("k");
    ASSERT_TRUE(waitForPrompt(s, printOffer)) << dump(s);
    s.type("a\r");
    ASSERT_TRUE(s.waitFor([&] {
        int row = s.findRow("Vysledek testu se tiskne...");
        return row > 0 && s.row(row + 1) == "Pokracujte libovolnou klavesou...";
    })) << dump(s);
    s.type("k");
    ASSERT_NO_FATAL_FAILURE(expectNormalEnd(s));

    std::string file = readFile(s.workDir() + "/vysledek.txt");
    std::size_t third = 0;
    for (int i = 0; i < 3; ++i) {
        third = file.find("\r\n", third) + 2;
    }
    ASSERT_GT(file.size(), 2000U);
    // The printout is the file without its warning and the empty line after it.
    EXPECT_EQ(cups.printed(), file.substr(third)) << cups.log();

    // The final screen shows the total that the file and the printout carry.
    std::size_t at = file.find("je: ");
    ASSERT_NE(at, std::string::npos);
    std::string field = file.substr(at + 4, 5);
    EXPECT_GT(s.findRow("Celkova pouzitelnost vaseho systemu je: " + field + " jednotek"), 0) << dump(s);
}

// Neither copy can be made: the result file's name is taken by a directory
// and there is no spooler. Both failures are told, and the run ends as usual.
TEST_F(Printout, FailedFileAndPrintoutAreToldAndTheRunEnds) {
    std::filesystem::path emptyBin =
        std::filesystem::temp_directory_path() / ("kadlemor-no-lp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(emptyBin);
    ScopedEnv path("PATH", emptyBin.string());

    PtySession s;
    std::filesystem::create_directory(s.workDir() + "/vysledek.txt");
    ASSERT_TRUE(reachFileOffer(s, plainAnswers));
    s.type("A\r");
    ASSERT_TRUE(s.waitForText("Pokracujte libovolnou klavesou...")) << dump(s);
    int row = s.findRow("Chyba: vysledek testu se nepodarilo zapsat do souboru VYSLEDEK.TXT. (Is a direct");
    EXPECT_GT(row, 0) << dump(s);
    EXPECT_EQ(s.row(row + 1), "ory)") << dump(s);
    EXPECT_EQ(s.row(row + 2), "Pokracujte libovolnou klavesou...") << dump(s);
    s.type("k");
    ASSERT_TRUE(waitForPrompt(s, printOffer)) << dump(s);
    s.type("a\r");
    ASSERT_TRUE(s.waitFor([&] {
        int r = s.findRow("Chyba: vysledek testu se nepodarilo vytisknout. (lp: No such file or directory)");
        return r > 0 && s.row(r + 1) == "Pokracujte libovolnou klavesou...";
    })) << dump(s);
    s.type("k");
    ASSERT_NO_FATAL_FAILURE(expectNormalEnd(s));
    std::error_code ignored;
    std::filesystem::remove_all(emptyBin, ignored);
}

// A spooler that does not finish (here one that waits for ever) holds the
// printout; the break key still ends the program. The spooler runs without
// the terminal, so it could not have asked for anything on it either.
TEST_F(Printout, BreakKeyEndsAPrintoutThatTheSpoolerHoldsUp) {
    StandInSpooler lp("if (: </dev/tty) 2>/dev/null; then echo tty > \"$FAKE_LP_DIR/tty\"; fi\n"
                      ": > \"$FAKE_LP_DIR/started\"\n"
                      "exec sleep 30\n");

    PtySession s;
    ASSERT_TRUE(askForPrintoutOnly(s));
    ASSERT_TRUE(s.waitFor([&] { return std::filesystem::exists(lp.dir() / "started"); })) << dump(s);
    s.settle();
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
    EXPECT_GT(s.findRow("Chyba: vysledek testu se nepodarilo vytisknout. (lp: ukoncen signalem 15)^C"), 0)
        << dump(s);
    EXPECT_FALSE(std::filesystem::exists(lp.dir() / "tty"));
}

// After the break key the spooler has its grace to end on SIGTERM: one
// that takes a moment to shut down is not killed, and its own verdict is
// the reason shown.
TEST_F(Printout, BreakKeyGivesTheSpoolerItsGraceToEnd) {
    StandInSpooler lp("trap 'sleep 0.2; exit 3' TERM\n"
                      ": > \"$FAKE_LP_DIR/started\"\n"
                      "while :; do sleep 0.05; done\n");

    PtySession s;
    ASSERT_TRUE(askForPrintoutOnly(s));
    ASSERT_TRUE(s.waitFor([&] { return std::filesystem::exists(lp.dir() / "started"); })) << dump(s);
    s.settle();
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
    EXPECT_GT(s.findRow("Chyba: vysledek testu se nepodarilo vytisknout. (lp: navratovy kod 3)^C"), 0)
        << dump(s);
}

// A spooler that ignores SIGTERM still cannot hold the program after the
// break key: a second later it is killed, reaped, and the program ends.
TEST_F(Printout, BreakKeyEndsASpoolerThatIgnoresSigterm) {
    StandInSpooler lp("trap '' TERM\n"
                      "echo $$ > \"$FAKE_LP_DIR/pid\"\n"
                      "exec sleep 30\n");

    PtySession s;
    ASSERT_TRUE(askForPrintoutOnly(s));
    ASSERT_TRUE(s.waitFor([&] { return !readFile((lp.dir() / "pid").string()).empty(); })) << dump(s);
    s.settle();
    ASSERT_NO_FATAL_FAILURE(expectBreakEnds(s));
    EXPECT_GT(s.findRow("Chyba: vysledek testu se nepodarilo vytisknout. (lp: ukoncen signalem 9)^C"), 0)
        << dump(s);
    pid_t spooler = static_cast<pid_t>(std::stol(readFile((lp.dir() / "pid").string())));
    EXPECT_EQ(::kill(spooler, 0), -1) << "the spooler is still there";
    EXPECT_EQ(errno, ESRCH);
}

// SIGTERM or SIGHUP while the spooler holds the printout up ends the program
// at once, and the spooler with it: it gets SIGTERM rather than run on
// after the program.
TEST_F(Printout, AnEndingSignalEndsTheSpoolerToo) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        StandInSpooler lp("trap 'echo TERM > \"$FAKE_LP_DIR/told\"; exit 1' TERM\n"
                          ": > \"$FAKE_LP_DIR/started\"\n"
                          "while :; do sleep 1 & wait $!; done\n");
        PtySession s;
        ASSERT_TRUE(askForPrintoutOnly(s));
        ASSERT_TRUE(s.waitFor([&] { return std::filesystem::exists(lp.dir() / "started"); })) << dump(s);
        s.settle();
        s.sendSignal(signal);
        auto status = s.waitExit(3s);
        ASSERT_TRUE(status) << "still running after the signal" << dump(s);
        EXPECT_EQ(status->shellStatus(), 128 + signal) << status->describe();
        EXPECT_TRUE(s.waitFor([&] { return readFile((lp.dir() / "told").string()) == "TERM\n"; }, 3s))
            << "the spooler was not told to end";
        EXPECT_EQ(s.termiosDifference(), "");
    }
}

// The state letter of a process ('Z' for one that has ended but is not yet
// reaped), or 0 once it is gone.
char processState(pid_t pid) {
    const std::string line = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() ? line[paren + 2] : '\0';
}

// A spooler that ignores SIGTERM does not outlive an ending either: it is
// killed a moment later, and the program still ends within its second.
TEST_F(Printout, AnEndingSignalKillsASpoolerThatIgnoresSigterm) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        StandInSpooler lp("trap '' TERM HUP\n"
                          "echo $$ > \"$FAKE_LP_DIR/pid\"\n"
                          "exec sleep 30\n");
        PtySession s;
        ASSERT_TRUE(askForPrintoutOnly(s));
        ASSERT_TRUE(s.waitFor([&] { return !readFile((lp.dir() / "pid").string()).empty(); })) << dump(s);
        s.settle();
        const auto spooler = static_cast<pid_t>(std::stol(readFile((lp.dir() / "pid").string())));
        s.sendSignal(signal);
        auto status = s.waitExit(1s);
        ASSERT_TRUE(status) << "still running a second after the signal" << dump(s);
        EXPECT_EQ(status->shellStatus(), 128 + signal) << status->describe();
        EXPECT_EQ(s.termiosDifference(), "");
        // Killed, it is at most a zombie until whoever inherits it reaps it.
        const auto until = std::chrono::steady_clock::now() + 3s;
        while (processState(spooler) != 'Z' && processState(spooler) != '\0' &&
               std::chrono::steady_clock::now() < until) {
            ::usleep(10000);
        }
        const char state = processState(spooler);
        EXPECT_TRUE(state == 'Z' || state == '\0') << "the spooler outlived the program: " << state;
        ::kill(spooler, SIGKILL);
    }
}

// A resize, a stop and a continue while the program waits for the spooler
// are no break key: the wait goes on and the printout succeeds. They come
// apart, so that each one alone meets the wait.
TEST_F(Printout, ResizeStopAndContinueWhileTheSpoolerWorksLeaveThePrintoutWhole) {
    StandInSpooler lp("cat > \"$FAKE_LP_DIR/input\"\n"
                      ": > \"$FAKE_LP_DIR/read\"\n"
                      "sleep 1\n"
                      "exit 0\n");

    PtySession s;
    ASSERT_TRUE(askForPrintoutOnly(s));
    ASSERT_TRUE(s.waitFor([&] { return std::filesystem::exists(lp.dir() / "read"); })) << dump(s);
    s.resize(78, 25);
    s.pause(100ms);
    s.sendSignal(SIGTSTP);
    s.pause(100ms);
    s.sendSignal(SIGCONT);
    ASSERT_TRUE(s.waitForText(std::string(continuePrompt))) << dump(s);
    EXPECT_GT(s.findRow("Vysledek testu se tiskne..."), 0) << dump(s);
    EXPECT_EQ(s.findRow("Chyba:"), 0) << dump(s);
    s.type("k");
    ASSERT_NO_FATAL_FAILURE(expectNormalEnd(s));
    EXPECT_EQ(readFile((lp.dir() / "input").string()).size(), 1993U);
}

// Started with SIGCHLD ignored (an inherited "ignore" makes the kernel reap
// children at once), the program still learns that the spooler took every
// byte and ended 0: the printout succeeded.
TEST_F(Printout, SpoolerStatusIsSeenWhenStartedWithSigchldIgnored) {
    StandInSpooler lp("cat > \"$FAKE_LP_DIR/input\"\n"
                      "exit 0\n");

    SpawnOptions options;
    options.ignoredSignals = {SIGCHLD};
    PtySession s(options);
    ASSERT_TRUE(askForPrintoutOnly(s));
    ASSERT_TRUE(s.waitForText(std::string(continuePrompt))) << dump(s);
    int row = s.findRow("Vysledek testu se tiskne...");
    EXPECT_GT(row, 0) << "the printout was not told as done" << dump(s);
    EXPECT_EQ(s.row(row + 1), continuePrompt) << dump(s);
    EXPECT_EQ(s.findRow("No child processes"), 0) << dump(s);
    EXPECT_EQ(s.findRow("Chyba:"), 0) << dump(s);
    s.type("k");
    ASSERT_NO_FATAL_FAILURE(expectNormalEnd(s));
    // The spooler had the whole document: its 28 lines.
    const std::string printed = readFile((lp.dir() / "input").string());
    EXPECT_EQ(printed.size(), 1993U);
    EXPECT_EQ(testing::linesOf(printed, "\r\n").size(), 28U);
}

}  // namespace
}  // namespace kadlemor::e2e
