#include "system/PrinterChannel.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "console/Console.h"
#include "questionnaire/QuestionEngine.h"
#include "report/ReportTestSupport.h"
#include "report/ResultOffers.h"
#include "support/MemoryTerminal.h"
#include "support/PrivateCups.h"
#include "support/WriteStandIn.h"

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

std::string failedNotice(std::string_view reason) {
    return std::string(testing::printFailed) + " (" + std::string(reason) + ")";
}

// The line that says how the printout went, read back across the wrap.
std::string noticeAt(const Console& console, int row) {
    std::string text = screenRow(console, row);
    if (text.size() == 80) {
        text += screenRow(console, row + 1);
    }
    return text;
}

// Polls for a file a stand-in spooler writes when it is ready.
bool waitForFile(const std::filesystem::path& path) {
    for (int i = 0; i < 1000; ++i) {
        if (!testing::readFile(path).empty()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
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
        EXPECT_EQ(screenRow(d.console, 2), std::string(testing::printOffer) + "a");
        std::string notice = noticeAt(d.console, 3);
        int promptRow = notice.size() > 80 ? 5 : 4;
        EXPECT_EQ(screenRow(d.console, promptRow), testing::continuePrompt);
        EXPECT_EQ(d.console.cell(1, promptRow).attribute, blinkingRed);
        EXPECT_EQ(d.terminal.keysLeft(), 0U);
        EXPECT_EQ(d.console.takeIoStatus(), IoStatus::ok);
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

private:
    testing::IgnoredOutputSignals ignored_;
};

TEST_F(PrinterChannelTest, DeviceGetsOneWritePerLine) {
    std::ofstream(path("lp0")).close();
    std::vector<std::string> writes;
    Dialogue d;
    testing::WriteStandIn io([&writes](int fd, const char* data, std::size_t size) {
        writes.emplace_back(data, size);
        return ::write(fd, data, size);
    });
    PrinterChannel printer(d.console.status(), path("lp0"), io);
    ASSERT_TRUE(printer.usesDevice());
    EXPECT_TRUE(testing::readFile(path("lp0")).empty());  // opening sends nothing

    EXPECT_EQ(printThroughOffer(printer, d, 4321), testing::printing);

    std::vector<std::string> lines = testing::expectedDocument(" 4321");
    ASSERT_EQ(writes.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(writes[i], lines[i] + "\r\n") << "line " << i + 1;
    }
    EXPECT_EQ(testing::readFile(path("lp0")), expectedPrintout(" 4321"));
}

// Given no device, the channel opens the first parallel printer, /dev/lp0.
// Shown in a child with a /dev of its own (a private mount namespace), in
// which /dev/lp0 is a plain file; skipped where no namespace can be made.
TEST_F(PrinterChannelTest, WithoutADeviceNamedItIsTheFirstParallelPrinter) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/dev", "tmpfs", 0, "size=64k") != 0) {
            ::_exit(77);
        }
        const int made = ::open("/dev/lp0", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (made < 0) {
            ::_exit(77);
        }
        ::close(made);
        IoStatus status = IoStatus::ok;
        PrinterChannel printer(status);
        ::_exit(printer.usesDevice() ? 0 : 1);
    }
    int wstatus = 0;
    ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFEXITED(wstatus));
    if (WEXITSTATUS(wstatus) == 77) {
        GTEST_SKIP() << "no mount namespace of its own here";
    }
    EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "/dev/lp0 was not opened";
}

// The printer may block at its first line: by then the terminal has every
// byte of the answer that asked for the printout.
TEST_F(PrinterChannelTest, ScreenIsUpToDateWhenThePrintoutStarts) {
    std::ofstream(path("lp0")).close();
    std::optional<std::string> shownAtFirstWrite;
    Dialogue d;
    testing::WriteStandIn io([&](int fd, const char* data, std::size_t size) {
        if (!shownAtFirstWrite) {
            shownAtFirstWrite = d.terminal.output();
        }
        return ::write(fd, data, size);
    });
    PrinterChannel printer(d.console.status(), path("lp0"), io);
    EXPECT_EQ(printThroughOffer(printer, d, 1), testing::printing);
    ASSERT_TRUE(shownAtFirstWrite.has_value());
    const std::string answered = std::string(testing::printOffer) + "a\r\n";
    ASSERT_GE(shownAtFirstWrite->size(), answered.size());
    EXPECT_EQ(shownAtFirstWrite->substr(shownAtFirstWrite->size() - answered.size()), answered);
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

enum class Destination { device, spooler, noSpooler, schedulerWithoutQueue, schedulerDown };

struct FailedPrintout {
    const char* what;
    Destination destination;
    // The device (relative names inside the test's directory, made empty),
    // or the stand-in spooler's script.
    std::string setting;
    bool interruptWrites;
    std::string_view reason;
    int writes;  // how many writes the printout may make; -1: any number
};

// Every way a printout fails ends in the failure line with the system's
// reason, then the continue prompt and its key wait as after success.
TEST_F(PrinterChannelTest, FailedPrintoutIsToldWithItsReason) {
    const FailedPrintout cases[] = {
        {"a printer that takes no line", Destination::device, "/dev/full", false,
         "No space left on device", 1},
        // A write blocked on the printer is interrupted only by the break
        // key; the printout ends there instead of waiting again.
        {"a write cut short by the break key", Destination::device, "lp0", true,
         "Interrupted system call", 1},
        {"a spooler that ends with an error", Destination::spooler,
         "#!/bin/sh\ncat > /dev/null\nexit 3\n", false, "lp: navratovy kod 3", -1},
        // Its pipe may break under the writes: a write error, not SIGPIPE,
        // and the spooler's own verdict is the reason shown.
        {"a spooler that quits without reading", Destination::spooler, "#!/bin/sh\nexit 4\n", false,
         "lp: navratovy kod 4", -1},
        {"no spooler on the path", Destination::noSpooler, "", false, "lp: No such file or directory", 0},
        {"a scheduler without a default destination", Destination::schedulerWithoutQueue, "", false,
         "lp: navratovy kod 1", -1},
        {"a scheduler that is down", Destination::schedulerDown, "", false, "lp: navratovy kod 1", -1},
    };
    for (const FailedPrintout& c : cases) {
        SCOPED_TRACE(c.what);
        std::string device = path("no-lp0");
        std::optional<ScopedEnv> pathVar;
        std::optional<ScopedEnv> server;
        // lp must find its destination only through the private scheduler.
        ScopedEnv noLpDest("LPDEST", std::nullopt);
        ScopedEnv noPrinter("PRINTER", std::nullopt);
        std::optional<PrivateCups> cups;
        switch (c.destination) {
        case Destination::device:
            device = c.setting.front() == '/' ? c.setting : path(c.setting.c_str());
            if (c.setting.front() != '/') {
                std::ofstream(device).close();
            }
            break;
        case Destination::spooler:
            pathVar.emplace("PATH", fakeSpooler(c.setting) + ":/usr/bin:/bin");
            break;
        case Destination::noSpooler:
            std::filesystem::create_directories(dir() / "empty");
            pathVar.emplace("PATH", (dir() / "empty").string());
            break;
        case Destination::schedulerWithoutQueue:
        case Destination::schedulerDown:
            if (!PrivateCups::installed()) {
                std::cout << "cupsd is not installed: " << c.what << " skipped\n";
                continue;
            }
            cups.emplace();
            ASSERT_TRUE(cups->start()) << cups->problem();
            if (c.destination == Destination::schedulerDown) {
                ASSERT_TRUE(cups->addQueue()) << cups->problem();
                std::string socket = cups->socket().string();
                cups->stop();
                server.emplace("CUPS_SERVER", socket);
            }
            break;
        }

        int writes = 0;
        Dialogue d;
        testing::WriteStandIn io([&writes, &c](int fd, const char* data, std::size_t size) -> ssize_t {
            ++writes;
            if (c.interruptWrites) {
                errno = EINTR;
                return -1;
            }
            return ::write(fd, data, size);
        });
        PrinterChannel printer(d.console.status(), device, io);
        EXPECT_EQ(printer.usesDevice(), c.destination == Destination::device);
        EXPECT_EQ(printThroughOffer(printer, d, 1), failedNotice(c.reason));
        if (c.writes >= 0) {
            EXPECT_EQ(writes, c.writes);
        }
        server.reset();
        cups.reset();
    }
}

struct StubbornSpooler {
    const char* what;
    const char* script;
    std::string_view reason;
};

// The break key during the printout: the spooler, in its own session, does
// not get it, so it is sent SIGTERM, and SIGKILL where it is still there a
// moment later. Either way it is reaped and the printout has failed.
TEST_F(PrinterChannelTest, BreakKeyEndsTheSpooler) {
    const StubbornSpooler cases[] = {
        {"a spooler that ends at SIGTERM", "echo $$ > \"$FAKE_LP_DIR/pid\"\nexec sleep 30\n",
         "lp: ukoncen signalem 15"},
        {"a spooler that ignores SIGTERM", "trap '' TERM\necho $$ > \"$FAKE_LP_DIR/pid\"\nexec sleep 30\n",
         "lp: ukoncen signalem 9"},
    };
    for (const StubbornSpooler& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir() / "pid");
        ScopedEnv pathVar("PATH", fakeSpooler(std::string("#!/bin/sh\n") + c.script) + ":/usr/bin:/bin");
        ScopedEnv record("FAKE_LP_DIR", dir().string());

        Dialogue d;
        // The break key arrives while the first line is written, once the
        // spooler is ready.
        testing::WriteStandIn io([this](int, const char*, std::size_t) -> ssize_t {
            EXPECT_TRUE(waitForFile(dir() / "pid"));
            errno = EINTR;
            return -1;
        });
        PrinterChannel printer(d.console.status(), path("no-lp0"), io);
        EXPECT_EQ(printThroughOffer(printer, d, 1), failedNotice(c.reason));
        pid_t spooler = static_cast<pid_t>(std::stol(testing::readFile(dir() / "pid")));
        // Reaped: the process is gone, not a zombie.
        EXPECT_EQ(::kill(spooler, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}

TEST_F(PrinterChannelTest, AnswerNoPrintsNothing) {
    std::ofstream(path("lp0")).close();
    Dialogue d;
    PrinterChannel printer(d.console.status(), path("lp0"));
    d.terminal.type("N\r");
    offerPrintout(d.engine, d.console, printer, 1);
    EXPECT_TRUE(testing::readFile(path("lp0")).empty());
    EXPECT_EQ(screenRow(d.console, 2), std::string(testing::printOffer) + "N");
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
    EXPECT_EQ(d.terminal.keysLeft(), 0U);
    EXPECT_THROW(d.console.waitForKey(), testing::KeyboardExhausted) << "nothing of the key is kept";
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
    EXPECT_EQ(printThroughOffer(printer, d, 3000), testing::printing);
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
    // SIGPIPE and SIGXFSZ are ignored in the program, not in the spooler.
    std::string sigign = testing::readFile(path("sigign"));
    ASSERT_EQ(sigign.rfind("SigIgn:", 0), 0U);
    unsigned long long ignoredMask = std::stoull(sigign.substr(7), nullptr, 16);
    EXPECT_EQ(ignoredMask & (1ULL << (SIGPIPE - 1)), 0ULL);
    EXPECT_EQ(ignoredMask & (1ULL << (SIGXFSZ - 1)), 0ULL);
}

// The real CUPS client against a scheduler of the test's own.
TEST_F(PrinterChannelTest, PrintoutArrivesUnalteredThroughTheScheduler) {
    if (!PrivateCups::installed()) {
        GTEST_SKIP() << "cupsd is not installed";
    }
    PrivateCups cups;
    ASSERT_TRUE(cups.start()) << cups.problem();
    ASSERT_TRUE(cups.addQueue()) << cups.problem();

    Dialogue d;
    PrinterChannel printer(d.console.status(), path("no-lp0"));
    EXPECT_EQ(printThroughOffer(printer, d, -10000), testing::printing);
    EXPECT_EQ(cups.printed(), expectedPrintout("-10000")) << cups.log();
}

}  // namespace
}  // namespace kadlemor
