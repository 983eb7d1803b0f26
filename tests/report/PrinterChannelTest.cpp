#include "report/PrinterChannel.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "console/Console.h"
#include "questionnaire/QuestionEngine.h"
#include "report/ReportTestSupport.h"
#include "report/ResultOffers.h"
#include "support/MemoryTerminal.h"
#include "support/PrivateCups.h"

namespace kadlemor {
namespace {

using testing::PrivateCups;
using testing::ScopedEnv;
using testing::blinkingRed;
using testing::Dialogue;
using testing::screenRow;


std::string expectedPrintout(std::string_view field) {
    return testing::joinLines(testing::expectedDocument(field));
}

// The line that says how the printout went, read back across the wrap.
std::string noticeAt(const Console& console, int row) {
    std::string text = screenRow(console, row);
    if (text.size() == 80) {
        text += screenRow(console, row + 1);
    }
    return text;
}

class PrinterChannelTest : public testing::InTempDirectory {
protected:
    std::string path(const char* name) const { return (dir() / name).string(); }

    // Prints through the offer and returns the notice line; the continue
    // prompt and its key wait must follow it.
    std::string printThroughOffer(PrinterChannel& printer, Dialogue& d, std::int16_t total) {
        d.terminal.type("a\r");
        d.terminal.type("k");
        offerPrintout(d.engine, d.console, printer, total);
        EXPECT_EQ(screenRow(d.console, 2), std::string(printOfferPrompt) + "a");
        std::string notice = noticeAt(d.console, 3);
        int promptRow = notice.size() > 80 ? 5 : 4;
        EXPECT_EQ(screenRow(d.console, promptRow), continuePrompt);
        EXPECT_EQ(d.console.cell(1, promptRow).attribute, blinkingRed);
        EXPECT_EQ(d.terminal.keysLeft(), 0U);
        EXPECT_EQ(d.console.takeReadStatus(), ReadStatus::ok);
        return notice;
    }

    // An executable "lp" in its own directory, for PATH.
    std::string fakeSpooler(const std::string& script) {
        std::filesystem::path bin = dir() / "bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin / "lp") << script;
        std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);
        return bin.string();
    }
};

TEST_F(PrinterChannelTest, DeviceGetsOneWritePerLine) {
    std::ofstream(path("lp0")).close();
    std::vector<std::string> writes;
    Dialogue d;
    PrinterChannel printer(d.console.status(), path("lp0"),
                           [&writes](int fd, const char* data, std::size_t size) {
                               writes.emplace_back(data, size);
                               return ::write(fd, data, size);
                           });
    ASSERT_TRUE(printer.usesDevice());
    EXPECT_TRUE(testing::readFile(path("lp0")).empty());  // opening sends nothing

    EXPECT_EQ(printThroughOffer(printer, d, 4321), printingNotice);

    std::vector<std::string> lines = testing::expectedDocument(" 4321");
    ASSERT_EQ(writes.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(writes[i], lines[i] + "\r\n") << "line " << i + 1;
    }
    EXPECT_EQ(testing::readFile(path("lp0")), expectedPrintout(" 4321"));
}

TEST_F(PrinterChannelTest, SixColumnTotalPrintsEightyColumns) {
    std::ofstream(path("lp0")).close();
    Dialogue d;
    PrinterChannel printer(d.console.status(), path("lp0"));
    printThroughOffer(printer, d, -32768);
    std::string bytes = testing::readFile(path("lp0"));
    EXPECT_EQ(bytes, expectedPrintout("-32768"));
    EXPECT_NE(bytes.find("\r\n" + testing::totalLine("-32768") + "\r\n"), std::string::npos);
}

TEST_F(PrinterChannelTest, RefusedLineFailsThePrintout) {
    int calls = 0;
    Dialogue d;
    PrinterChannel printer(d.console.status(), "/dev/full",
                           [&calls](int fd, const char* data, std::size_t size) {
                               ++calls;
                               return ::write(fd, data, size);
                           });
    ASSERT_TRUE(printer.usesDevice());
    EXPECT_EQ(printThroughOffer(printer, d, 1),
              std::string(printFailedNotice) + " (No space left on device)");
    EXPECT_EQ(calls, 1);
}

// A write blocked on the printer is interrupted only by the break key; the
// printout ends there instead of waiting again.
TEST_F(PrinterChannelTest, InterruptedWriteEndsThePrintout) {
    std::ofstream(path("lp0")).close();
    int calls = 0;
    Dialogue d;
    PrinterChannel printer(d.console.status(), path("lp0"), [&calls](int, const char*, std::size_t) {
        ++calls;
        errno = EINTR;
        return ssize_t{-1};
    });
    EXPECT_EQ(printThroughOffer(printer, d, 1),
              std::string(printFailedNotice) + " (Interrupted system call)");
    EXPECT_EQ(calls, 1);
}

TEST_F(PrinterChannelTest, AnswerNoPrintsNothing) {
    std::ofstream(path("lp0")).close();
    Dialogue d;
    PrinterChannel printer(d.console.status(), path("lp0"));
    d.terminal.type("N\r");
    offerPrintout(d.engine, d.console, printer, 1);
    EXPECT_TRUE(testing::readFile(path("lp0")).empty());
    EXPECT_EQ(screenRow(d.console, 2), std::string(printOfferPrompt) + "N");
    EXPECT_EQ(d.console.cursor().row, 3);
}

// The continue prompt waits for a key, not a line: the second part of a
// cursor key pressed there serves the final screen's wait.
TEST_F(PrinterChannelTest, CursorKeyAtTheNoticeAlsoEndsTheFinalScreen) {
    std::ofstream(path("lp0")).close();
    Dialogue d;
    PrinterChannel printer(d.console.status(), path("lp0"));
    d.terminal.type("a\r");
    d.terminal.pressTwoPart(80);
    offerPrintout(d.engine, d.console, printer, 5);
    ResultReport(5).showFinalScreen(d.console);  // no key left to wait for
    EXPECT_EQ(d.console.keptScanCode(), 0);
    EXPECT_EQ(d.terminal.keysLeft(), 0U);
}

// Without the device the spooler takes the printout: `lp -o raw`, its input
// a pipe, its output the null device, nothing else inherited.
TEST_F(PrinterChannelTest, SpoolerGetsThePrintoutOnItsInput) {
    // The shell's own descriptors are gone once it execs ls, which then
    // lists what the spooler was given, and its own directory as 3.
    std::string bin = fakeSpooler(
        "#!/bin/sh\n"
        "d=\"$FAKE_LP_DIR\"\n"
        "printf '%s\\n' \"$@\" > \"$d/args\"\n"
        "grep SigIgn /proc/$$/status > \"$d/sigign\"\n"
        "for fd in 0 1 2; do echo \"$fd $(readlink /proc/$$/fd/$fd | cut -d: -f1)\" >> \"$d/std\"; done\n"
        "echo $$ $(cut -d' ' -f6,7 /proc/$$/stat) > \"$d/session\"\n"
        "cat > \"$d/input\"\n"
        "exec ls /proc/self/fd > \"$d/fds\"\n");
    ScopedEnv pathVar("PATH", bin + ":/usr/bin:/bin");
    ScopedEnv recordDir("FAKE_LP_DIR", dir().string());
    // A descriptor the test leaves open across exec; the spooler must not get it.
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);

    Dialogue d;
    PrinterChannel printer(d.console.status(), path("no-lp0"));
    EXPECT_FALSE(printer.usesDevice());
    EXPECT_FALSE(std::filesystem::exists(path("args")));  // started only at the printout
    EXPECT_EQ(printThroughOffer(printer, d, 3000), printingNotice);
    ::close(leaked);

    EXPECT_EQ(testing::readFile(path("input")), expectedPrintout(" 3000"));
    EXPECT_EQ(testing::readFile(path("args")), "-o\nraw\n");
    EXPECT_EQ(testing::readFile(path("std")), "0 pipe\n1 /dev/null\n2 /dev/null\n");
    EXPECT_EQ(testing::readFile(path("fds")), "0\n1\n2\n3\n");
    // Its own session and no controlling terminal: pid, session, terminal.
    std::istringstream session(testing::readFile(path("session")));
    std::string pid, sid, tty;
    session >> pid >> sid >> tty;
    EXPECT_EQ(sid, pid);
    EXPECT_EQ(tty, "0");
    // SIGPIPE is ignored in the program, not in the spooler.
    std::string sigign = testing::readFile(path("sigign"));
    ASSERT_EQ(sigign.rfind("SigIgn:", 0), 0U);
    unsigned long long ignoredMask = std::stoull(sigign.substr(7), nullptr, 16);
    EXPECT_EQ(ignoredMask & (1ULL << (SIGPIPE - 1)), 0ULL);
}

TEST_F(PrinterChannelTest, SpoolerErrorExitFailsThePrintout) {
    std::string bin = fakeSpooler("#!/bin/sh\ncat > /dev/null\nexit 3\n");
    ScopedEnv pathVar("PATH", bin + ":/usr/bin:/bin");
    Dialogue d;
    PrinterChannel printer(d.console.status(), path("no-lp0"));
    EXPECT_EQ(printThroughOffer(printer, d, 1),
              std::string(printFailedNotice) + " (lp: exit status 3)");
}

TEST_F(PrinterChannelTest, MissingSpoolerFailsThePrintout) {
    std::filesystem::create_directory(dir() / "empty");
    ScopedEnv pathVar("PATH", (dir() / "empty").string());
    Dialogue d;
    PrinterChannel printer(d.console.status(), path("no-lp0"));
    EXPECT_EQ(printThroughOffer(printer, d, 1),
              std::string(printFailedNotice) + " (lp: No such file or directory)");
}

// The real CUPS client against a scheduler of the test's own.
class SpoolerTest : public PrinterChannelTest {
protected:
    void SetUp() override {
        if (!PrivateCups::installed()) {
            GTEST_SKIP() << "cupsd is not installed";
        }
        PrinterChannelTest::SetUp();
    }
    // lp must find its destination only through the private scheduler.
    ScopedEnv noLpDest_{"LPDEST", std::nullopt};
    ScopedEnv noPrinter_{"PRINTER", std::nullopt};
};

TEST_F(SpoolerTest, PrintoutArrivesUnaltered) {
    PrivateCups cups;
    ASSERT_TRUE(cups.start()) << cups.problem();
    ASSERT_TRUE(cups.addQueue()) << cups.problem();

    Dialogue d;
    PrinterChannel printer(d.console.status(), path("no-lp0"));
    EXPECT_EQ(printThroughOffer(printer, d, -10000), printingNotice);
    EXPECT_EQ(cups.printed(), expectedPrintout("-10000")) << cups.log();
}

TEST_F(SpoolerTest, NoDefaultDestinationFailsThePrintout) {
    PrivateCups cups;
    ASSERT_TRUE(cups.start()) << cups.problem();
    Dialogue d;
    PrinterChannel printer(d.console.status(), path("no-lp0"));
    EXPECT_EQ(printThroughOffer(printer, d, 1),
              std::string(printFailedNotice) + " (lp: exit status 1)");
}

TEST_F(SpoolerTest, SchedulerDownFailsThePrintout) {
    PrivateCups cups;
    ASSERT_TRUE(cups.start()) << cups.problem();
    ASSERT_TRUE(cups.addQueue()) << cups.problem();
    std::string socket = cups.socket().string();
    cups.stop();
    ScopedEnv server("CUPS_SERVER", socket);

    Dialogue d;
    PrinterChannel printer(d.console.status(), path("no-lp0"));
    EXPECT_EQ(printThroughOffer(printer, d, 1),
              std::string(printFailedNotice) + " (lp: exit status 1)");
}

}  // namespace
}  // namespace kadlemor
