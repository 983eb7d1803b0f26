// The real terminal on a pseudo-terminal. Each test forks a child that makes
// the pty's slave its controlling terminal (so /dev/tty is the slave) and
// drives PosixTerminal there; it reports through a pipe, one line per fact.
// The parent plays the user and the terminal on the master side.

#include "console/PosixTerminal.h"
#include "console/TerminalWrite.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "support/KeyWait.h"

namespace kadlemor {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr milliseconds patience{5000};  // generous: tests run in parallel

struct ChildEnd {
    int status = -1;  // exit code, or 128 + signal; -1 if it had to be killed
    double cpuSeconds = 0;
};

class PtyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        slaveName_ = ::ptsname(master_);
        winsize ws{};
        ws.ws_col = 100;
        ws.ws_row = 40;
        ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
        // Held open by the parent to read the settings before and after.
        slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave_, 0);
        ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
    }

    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        closeMaster();
        if (slave_ >= 0) {
            ::close(slave_);
        }
        if (report_ >= 0) {
            ::close(report_);
        }
    }

    // Runs `body` in a child on the pty; `body` writes its facts with
    // say(). Returning from it ends the child with status 0.
    void spawn(const std::function<void()>& body, const char* locale = "C.UTF-8", bool controlling = true) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        std::fflush(nullptr);
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            ::close(pipeFds[0]);
            ::close(master_);
            ::close(slave_);
            reportOut_ = pipeFds[1];
            ::setenv("LC_ALL", locale, 1);
            // A terminal of the usual kind unless a test says otherwise.
            ::setenv("TERM", "xterm-256color", 1);
            ::unsetenv("NO_COLOR");
            ::setsid();
            if (controlling) {
                int tty = ::open(slaveName_.c_str(), O_RDWR);  // becomes the controlling terminal
                if (tty < 0) {
                    ::_exit(90);
                }
            }
            body();
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        report_ = pipeFds[0];
    }

    // Done with a child's facts, before the next child of the same test.
    void closeReport() {
        ::close(report_);
        report_ = -1;
        reportBuffer_.clear();
    }

    void say(const std::string& line) const {
        std::string text = line + "\n";
        ssize_t ignored = ::write(reportOut_, text.data(), text.size());
        (void)ignored;
    }

    // The child's next fact, or "" when none came in time, or at once when
    // it sits for half a second in a key wait with no key to read.
    std::string heard() {
        auto until = steady_clock::now() + patience;
        bool waiting = false;
        steady_clock::time_point waitingSince{};
        for (;;) {
            std::size_t end = reportBuffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = reportBuffer_.substr(0, end);
                reportBuffer_.erase(0, end + 1);
                return line;
            }
            if (!waitReadable(report_, std::min(until, steady_clock::now() + milliseconds(50)))) {
                if (steady_clock::now() >= until) {
                    return "";
                }
                if (!testing::inKeyWaitOnly(pid_, slave_)) {
                    waiting = false;
                } else if (!waiting) {
                    waiting = true;
                    waitingSince = steady_clock::now();
                } else if (steady_clock::now() - waitingSince >= milliseconds(500)) {
                    return "";
                }
                continue;
            }
            char bytes[256];
            ssize_t n = ::read(report_, bytes, sizeof bytes);
            if (n <= 0) {
                return "";
            }
            reportBuffer_.append(bytes, static_cast<std::size_t>(n));
        }
    }

    // Master output until `text` has appeared (true) or time runs out; at
    // once false when the child has ended without showing it.
    bool screenShows(const std::string& text) {
        auto until = steady_clock::now() + patience;
        while (screen_.find(text) == std::string::npos) {
            if (childEnded()) {
                drainQuietly();
                return screen_.find(text) != std::string::npos;
            }
            if (!drainMaster(std::min(until, steady_clock::now() + milliseconds(50))) &&
                steady_clock::now() >= until) {
                return false;
            }
        }
        return true;
    }

    // Whether the child has ended, without reaping it.
    bool childEnded() const {
        siginfo_t info{};
        return pid_ > 0 && ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
    }

    // Reads whatever the master has until nothing comes for a moment.
    void drainQuietly() {
        while (drainMaster(steady_clock::now() + milliseconds(100))) {
        }
    }

    void type(const std::string& bytes) const {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    ChildEnd waitChild() {
        ChildEnd end;
        auto until = steady_clock::now() + patience;
        int status = 0;
        rusage usage{};
        while (::wait4(pid_, &status, WNOHANG, &usage) == 0) {
            if (steady_clock::now() > until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                pid_ = -1;
                return end;
            }
            if (master_ >= 0) {
                drainMaster(steady_clock::now() + milliseconds(10));
            } else {
                ::usleep(10000);
            }
        }
        pid_ = -1;
        end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        end.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        return end;
    }

    void closeMaster() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

    termios now() const {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }

    void expectRestored() const {
        termios after = now();
        EXPECT_EQ(after.c_iflag, before_.c_iflag);
        EXPECT_EQ(after.c_oflag, before_.c_oflag);
        EXPECT_EQ(after.c_lflag, before_.c_lflag);
        for (int i : {VINTR, VQUIT, VSUSP, VMIN, VTIME, VERASE}) {
            EXPECT_EQ(after.c_cc[i], before_.c_cc[i]) << "c_cc[" << i << "]";
        }
    }

    static bool waitReadable(int fd, steady_clock::time_point until) {
        auto left = std::chrono::duration_cast<milliseconds>(until - steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, left < 0 ? 0 : static_cast<int>(left)) > 0;
    }

    // Waits, reading the master meanwhile, until `holds` or time runs out;
    // at once false when the child has ended and it still does not hold.
    bool eventually(const std::function<bool()>& holds) {
        auto until = steady_clock::now() + patience;
        while (!holds()) {
            if (childEnded()) {
                drainQuietly();
                return holds();
            }
            if (steady_clock::now() > until) {
                return false;
            }
            if (!drainMaster(steady_clock::now() + milliseconds(10))) {
                ::usleep(1000);
            }
        }
        return true;
    }

    bool drainMaster(steady_clock::time_point until) {
        if (master_ < 0 || !waitReadable(master_, until)) {
            return false;
        }
        char bytes[1024];
        ssize_t n = ::read(master_, bytes, sizeof bytes);
        if (n <= 0) {
            return false;
        }
        screen_.append(bytes, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    termios before_{};
    pid_t pid_ = -1;
    int report_ = -1;
    int reportOut_ = -1;
    std::string reportBuffer_;
    std::string screen_;  // everything the child sent to the terminal
};

std::unique_ptr<PosixTerminal> openOrExit() {
    std::string reason;
    auto terminal = PosixTerminal::open(reason);
    if (!terminal) {
        ::_exit(91);
    }
    return terminal;
}

// The state letter of /proc/<pid>/stat: 'T' while stopped.
char processState(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return '?';
    }
    char text[512];
    std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[n] = '\0';
    std::string stat(text);
    std::size_t name = stat.rfind(')');
    return name == std::string::npos || name + 2 >= stat.size() ? '?' : stat[name + 2];
}

// With SIGTTOU blocked, so that a background group may take the terminal.
void makeForeground(int tty, pid_t group) {
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    ::tcsetpgrp(tty, group);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

std::string keyText(Key key) { return std::to_string(key.code) + ":" + std::to_string(key.scan); }

long long millisSince(const timespec& start) {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (t.tv_sec - start.tv_sec) * 1000LL + (t.tv_nsec - start.tv_nsec) / 1000000;
}

TEST_F(PtyFixture, WithoutControllingTerminalOpenGivesAReason) {
    spawn([&] {
        std::string reason;
        auto terminal = PosixTerminal::open(reason);
        say(terminal ? std::string("opened") : "none " + reason);
    }, "C.UTF-8", false);
    std::string line = heard();
    EXPECT_EQ(line.rfind("none /dev/tty: ", 0), 0u) << line;
    EXPECT_EQ(waitChild().status, 0);
    drainQuietly();
    EXPECT_EQ(screen_, "");
}

TEST_F(PtyFixture, RawModeForTheRunThenSettingsAndScreenModesRestored) {
    spawn([&] {
        auto terminal = openOrExit();
        ScreenSize size = terminal->size();
        say(std::to_string(size.columns) + "x" + std::to_string(size.rows) + (terminal->traits().utf8 ? " utf8" : " other"));
        Key key;
        while (terminal->readKey(key) == KeyResult::key) {
            say(keyText(key));
            if (key.code == 'q') {
                terminal->endProgram(7);
            }
        }
        say("interrupted");
    });
    EXPECT_EQ(heard(), "100x40 utf8");
    termios raw = now();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | IEXTEN), 0u);
    EXPECT_NE(raw.c_lflag & ISIG, 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    EXPECT_EQ(raw.c_cc[VINTR], 3);
    EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
    EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);

    // Enter, Ctrl-S, Ctrl-\ and Ctrl-Z arrive as bytes; a lone ESC is Esc once
    // its time is up; a cursor key is a two-part key; UTF-8 becomes cp437.
    type("\r\x13\x1c\x1a");
    EXPECT_EQ(heard(), "13:0");
    EXPECT_EQ(heard(), "19:0");
    EXPECT_EQ(heard(), "28:0");
    EXPECT_EQ(heard(), "26:0");
    type("\x1b");
    EXPECT_EQ(heard(), "27:0");
    type("\x1b[A\xc3\xa9q");
    EXPECT_EQ(heard(), "0:72");
    EXPECT_EQ(heard(), "130:0");
    EXPECT_EQ(heard(), "113:0");
    EXPECT_EQ(waitChild().status, 7);
    expectRestored();
    drainQuietly();
    EXPECT_EQ(screen_, "\x1b[?7l\x1b[0m\x1b[?7h\x1b[?25h");
}

// A size set absurdly large by hand is held to what the cell model can keep.
TEST_F(PtyFixture, AbsurdSizeIsBounded) {
    winsize ws{};
    ws.ws_col = 65535;
    ws.ws_row = 65535;
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
    spawn([&] {
        auto terminal = openOrExit();
        ScreenSize size = terminal->size();
        say(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        terminal->endProgram(0);
    });
    EXPECT_EQ(heard(), "4096x4096");
    EXPECT_EQ(waitChild().status, 0);
}

// The glyphs follow the locale's character set; a locale the system lacks
// is judged by its name.
TEST_F(PtyFixture, Utf8FromTheLocaleOrItsName) {
    struct Case {
        const char* locale;
        const char* expected;
    };
    for (Case c : {Case{"C", "other"}, Case{"C.utf8", "utf8"}, Case{"xx_YY.UTF-8", "utf8"},
                   Case{"xx_YY.utf8@euro", "utf8"}, Case{"xx_YY.ISO-8859-2", "other"}}) {
        SCOPED_TRACE(c.locale);
        spawn([&] {
            auto terminal = openOrExit();
            say(terminal->traits().utf8 ? "utf8" : "other");
            terminal->endProgram(0);
        }, c.locale);
        EXPECT_EQ(heard(), c.expected);
        EXPECT_EQ(waitChild().status, 0);
        closeReport();
    }
}

TEST_F(PtyFixture, StartCursorFromTheAnswerWithKeysTypedMeanwhileKept) {
    spawn([&] {
        auto terminal = openOrExit();
        CellPosition at = terminal->startCursor();
        say(std::to_string(at.column) + "," + std::to_string(at.row));
        CellPosition again = terminal->startCursor();
        say(std::to_string(again.column) + "," + std::to_string(again.row));
        Key key;
        for (int i = 0; i < 3 && terminal->readKey(key) == KeyResult::key; ++i) {
            say(keyText(key));
        }
        terminal->endProgram(0);
    });
    ASSERT_TRUE(screenShows("\x1b[6n\x1b[c"));
    type("a\x1b[12;34Rb\x1b[?62;22c");
    EXPECT_EQ(heard(), "34,12");
    EXPECT_EQ(heard(), "34,12");
    type("c");
    EXPECT_EQ(heard(), "97:0");
    EXPECT_EQ(heard(), "98:0");
    EXPECT_EQ(heard(), "99:0");
    EXPECT_EQ(waitChild().status, 0);
    drainQuietly();
    // Asked once only.
    EXPECT_EQ(screen_.find("\x1b[6n"), screen_.rfind("\x1b[6n"));
}

TEST_F(PtyFixture, StartCursorWithoutAnswerIsBottomLeftAndALateAnswerIsSwallowed) {
    spawn([&] {
        auto terminal = openOrExit();
        timespec start{};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        CellPosition at = terminal->startCursor();
        long long waited = millisSince(start);
        say(std::to_string(at.column) + "," + std::to_string(at.row));
        say(waited >= 150 && waited < 2000 ? "bounded" : "waited " + std::to_string(waited));
        Key key;
        if (terminal->readKey(key) == KeyResult::key) {
            say(keyText(key));
        }
        terminal->endProgram(0);
    });
    EXPECT_EQ(heard(), "1,40");
    EXPECT_EQ(heard(), "bounded");
    type("\x1b[1;1R\x1b[?62c" "x");
    EXPECT_EQ(heard(), "120:0");
    EXPECT_EQ(waitChild().status, 0);
}

TEST_F(PtyFixture, CtrlCWakesTheReadAsABreakRequest) {
    spawn([&] {
        auto terminal = openOrExit();
        say("ready");
        Key key;
        KeyResult result = terminal->readKey(key);
        say(result == KeyResult::interrupted ? "interrupted" : "key " + keyText(key));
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

TEST_F(PtyFixture, DiscardedTypeaheadIsNotRead) {
    spawn([&] {
        auto terminal = openOrExit();
        say("ready");
        ::usleep(300000);  // the parent types meanwhile
        terminal->discardTypeahead();
        say("discarded");
        Key key;
        if (terminal->readKey(key) == KeyResult::key) {
            say(keyText(key));
        }
        terminal->endProgram(0);
    });
    ASSERT_EQ(heard(), "ready");
    type("abc\x1b[");
    EXPECT_EQ(heard(), "discarded");
    type("z");
    EXPECT_EQ(heard(), "122:0");
    EXPECT_EQ(waitChild().status, 0);
}

TEST_F(PtyFixture, TerminationSignalsRestoreAndEndAtOnce) {
    for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF}) {
        SCOPED_TRACE(signal);
        screen_.clear();
        spawn([&] {
            auto terminal = openOrExit();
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
        EXPECT_EQ(screen_, "\x1b[?7l\x1b[0m\x1b[?7h\x1b[?25h");
        closeReport();
    }
}

// A stop from outside hands the shell its settings and the end sequence; the
// program then takes raw mode back only once it is continued in the
// foreground. The child here plays the shell: the program runs as a job in a
// process group of its own (a stop in an orphaned group would be discarded),
// and the shell takes the terminal ('b') or gives it to the job ('f') when
// told.
TEST_F(PtyFixture, StopHandsTheTerminalBackAndForegroundContinuingTakesItAgain) {
    for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(stop);
        screen_.clear();
        int commands[2];
        ASSERT_EQ(::pipe(commands), 0);
        spawn([&] {
            ::close(commands[1]);
            int tty = ::open("/dev/tty", O_RDWR);
            pid_t job = ::fork();
            if (job == 0) {
                ::close(commands[0]);
                ::setpgid(0, 0);
                makeForeground(tty, ::getpgrp());
                auto terminal = openOrExit();
                say("job " + std::to_string(::getpid()));
                Key key;
                for (;;) {
                    // A continue wakes the wait, as the console's loop expects.
                    if (terminal->readKey(key) != KeyResult::key) {
                        if (terminal->takeResumed()) {
                            say(terminal->takeResumed() ? "resumed twice" : "resumed");
                        }
                        continue;
                    }
                    say(keyText(key));
                    if (key.code == 'q') {
                        terminal->endProgram(7);
                    }
                }
            }
            char command = 0;
            while (::read(commands[0], &command, 1) == 1) {
                makeForeground(tty, command == 'b' ? ::getpgrp() : job);
                say(command == 'b' ? "shell" : "job");
            }
            int status = 0;
            while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
            }
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100);
        });
        ::close(commands[0]);
        auto tell = [&](char command) { ASSERT_EQ(::write(commands[1], &command, 1), 1); };

        std::string line = heard();
        ASSERT_EQ(line.rfind("job ", 0), 0u) << line;
        pid_t job = static_cast<pid_t>(std::stol(line.substr(4)));
        ASSERT_TRUE(screenShows("\x1b[?7l"));

        ::kill(job, stop);
        ASSERT_TRUE(eventually([&] { return processState(job) == 'T'; }));
        expectRestored();
        ASSERT_TRUE(screenShows("\x1b[?7l\x1b[0m\x1b[?7h\x1b[?25h"));

        // `bg`: running, but the terminal stays the shell's.
        tell('b');
        ASSERT_EQ(heard(), "shell");
        ::kill(job, SIGCONT);
        ASSERT_TRUE(eventually([&] { return processState(job) != 'T'; }));
        ::usleep(100000);
        drainQuietly();
        expectRestored();
        EXPECT_EQ(screen_, "\x1b[?7l\x1b[0m\x1b[?7h\x1b[?25h");

        // `fg`: raw again, and the keys come through, Ctrl-Z as a byte.
        tell('f');
        ASSERT_EQ(heard(), "job");
        ::kill(job, SIGCONT);
        ASSERT_TRUE(eventually([&] { return (now().c_lflag & ICANON) == 0; }));
        termios raw = now();
        EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | IEXTEN), 0u);
        EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
        EXPECT_EQ(raw.c_oflag & OPOST, 0u);
        EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);
        ASSERT_TRUE(screenShows("\x1b[?25h\x1b[?7l"));
        // Once, and only for the continue that took the terminal back.
        EXPECT_EQ(heard(), "resumed");
        type("x\x1a");
        ASSERT_EQ(heard(), "120:0");
        EXPECT_EQ(heard(), "26:0");
        type("q");
        EXPECT_EQ(heard(), "113:0");
        ::close(commands[1]);
        EXPECT_EQ(waitChild().status, 7);
        expectRestored();
        // The end sequence may still be on its way; it must not count for
        // the next signal's round.
        drainQuietly();
        closeReport();
    }
}

// Keys typed during the start-up query are kept in order up to a bound; what
// comes beyond it is dropped, and the answer behind them still counts.
TEST_F(PtyFixture, KeysTypedAheadDuringTheStartQueryAreBounded) {
    spawn([&] {
        auto terminal = openOrExit();
        CellPosition at = terminal->startCursor();
        say(std::to_string(at.column) + "," + std::to_string(at.row));
        std::size_t count = 0;
        bool inOrder = true;
        Key key;
        while (terminal->readKey(key) != KeyResult::key || key.code != 'Z') {
            inOrder = inOrder && key.code == 'a' + count % 26;
            ++count;
        }
        say(std::to_string(count) + (inOrder ? " in order" : " out of order"));
        terminal->endProgram(0);
    });
    ASSERT_TRUE(screenShows("\x1b[6n\x1b[c"));
    std::string flood;
    for (int i = 0; i < 20000; ++i) {
        flood += static_cast<char>('a' + i % 26);
    }
    // The pty holds back what its input queue cannot take yet, so the whole
    // flood is read before the answer behind it.
    const int flags = ::fcntl(master_, F_GETFL);
    ASSERT_EQ(::fcntl(master_, F_SETFL, flags | O_NONBLOCK), 0);
    std::size_t done = 0;
    while (done < flood.size()) {
        ssize_t n = ::write(master_, flood.data() + done, flood.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else {
            ASSERT_TRUE(n < 0 && errno == EAGAIN) << std::strerror(errno);
            drainMaster(steady_clock::now() + milliseconds(1));
        }
    }
    ASSERT_EQ(::fcntl(master_, F_SETFL, flags), 0);
    type("\x1b[3;5R\x1b[?62c");
    EXPECT_EQ(heard(), "5,3");
    type("Z");
    EXPECT_EQ(heard(), "4096 in order");
    EXPECT_EQ(waitChild().status, 0);
}

// restore() is for an ending that is not endProgram: the settings and the
// end sequence once, however often it is called. Closing the terminal puts
// the handlers back as they were found.
TEST_F(PtyFixture, RestoreIsOnceAndClosingPutsTheHandlersBack) {
    spawn([&] {
        ::signal(SIGUSR1, SIG_IGN);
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
        say(std::string(term.sa_handler == SIG_DFL ? "default" : "ours") +
            (usr1.sa_handler == SIG_IGN ? " ignored" : " not ignored") +
            (winch.sa_handler == SIG_DFL ? " default" : " ours"));
    });
    ASSERT_EQ(heard(), "restored");
    expectRestored();
    EXPECT_EQ(heard(), "default ignored default");
    EXPECT_EQ(waitChild().status, 0);
    drainQuietly();
    EXPECT_EQ(screen_, "\x1b[?7l\x1b[0m\x1b[?7h\x1b[?25h");
}

// Started with an ending signal ignored (nohup's SIGHUP, a shell's SIGQUIT
// for a background job), the program keeps it ignored.
TEST_F(PtyFixture, AnEndingSignalInheritedAsIgnoredStaysIgnored) {
    for (int signal : {SIGHUP, SIGQUIT, SIGUSR1}) {
        SCOPED_TRACE(signal);
        spawn([&] {
            ::signal(signal, SIG_IGN);
            auto terminal = openOrExit();
            say("ready");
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
        ASSERT_EQ(heard(), "ready");
        ::kill(pid_, signal);
        type("q");
        EXPECT_EQ(heard(), "113:0");
        EXPECT_EQ(waitChild().status, 7);
        expectRestored();
        closeReport();
    }
}

// What the terminal itself is sent follows the environment: the usual
// sequences; under NO_COLOR no colour reset (none was set); for TERM=dumb
// nothing at all, and the start cursor is assumed without asking.
TEST_F(PtyFixture, WhatTheTerminalIsSentFollowsTheEnvironment) {
    struct Case {
        const char* term;
        const char* noColor;  // null: not set
        const char* traits;
        const char* cursor;
        const char* sent;
    };
    const Case cases[] = {
        {"xterm-256color", nullptr, "colour escapes", "1,40", "\x1b[?7l\x1b[6n\x1b[c\x1b[0m\x1b[?7h\x1b[?25h"},
        {"xterm-256color", "", "colour escapes", "1,40", "\x1b[?7l\x1b[6n\x1b[c\x1b[0m\x1b[?7h\x1b[?25h"},
        {"xterm-256color", "1", "plain escapes", "1,40", "\x1b[?7l\x1b[6n\x1b[c\x1b[?7h\x1b[?25h"},
        {"dumb", nullptr, "plain none", "1,40", ""},
        {"dumb", "1", "plain none", "1,40", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " NO_COLOR=" + (c.noColor ? c.noColor : "(unset)"));
        screen_.clear();
        spawn([&] {
            ::setenv("TERM", c.term, 1);
            if (c.noColor != nullptr) {
                ::setenv("NO_COLOR", c.noColor, 1);
            }
            auto terminal = openOrExit();
            TerminalTraits traits = terminal->traits();
            say(std::string(traits.colour ? "colour" : "plain") + (traits.escapes ? " escapes" : " none"));
            CellPosition at = terminal->startCursor();
            say(std::to_string(at.column) + "," + std::to_string(at.row));
            terminal->endProgram(0);
        });
        EXPECT_EQ(heard(), c.traits);
        EXPECT_EQ(heard(), c.cursor);
        EXPECT_EQ(waitChild().status, 0);
        expectRestored();
        drainQuietly();
        EXPECT_EQ(screen_, c.sent);
        closeReport();
    }
}

// Busy for a while without looking at the terminal; a signal does not cut it
// short.
void busyFor(long long millis) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    while (millisSince(start) < millis) {
        ::usleep(10000);
    }
}

// The child's side of the resize tests: keys and taken resizes, told one a line.
void reportKeysAndResizes(PosixTerminal& terminal, const std::function<void(const std::string&)>& say) {
    Key key;
    for (;;) {
        if (terminal.readKey(key) == KeyResult::key) {
            say(keyText(key));
            if (key.code == 'q') {
                terminal.endProgram(0);
            }
            continue;
        }
        ScreenSize size;
        std::optional<CellPosition> cursor;
        if (terminal.takeResize(size, cursor)) {
            std::string line = "resize " + std::to_string(size.columns) + "x" + std::to_string(size.rows);
            line += cursor ? " " + std::to_string(cursor->column) + "," + std::to_string(cursor->row) : " none";
            ScreenSize again;
            std::optional<CellPosition> cursorAgain;
            line += terminal.takeResize(again, cursorAgain) ? " twice" : "";
            say(line);
        }
    }
}

// A resize wakes the key wait; taking it reads the new size and asks the
// cursor as at the start: a burst of resizes is one query, keys typed
// meanwhile keep their order, the answers never become keys, an answer
// outside the new size is held inside it, and without an answer there is no
// cursor (a late one is swallowed).
TEST_F(PtyFixture, ResizeTakesTheNewSizeAndAsksTheCursorOnce) {
    spawn([&] {
        auto terminal = openOrExit();
        terminal->startCursor();
        say("ready");
        busyFor(500);
        reportKeysAndResizes(*terminal, [&](const std::string& line) { say(line); });
    });
    ASSERT_TRUE(screenShows("\x1b[6n\x1b[c"));
    type("\x1b[40;1R\x1b[?62c");
    ASSERT_EQ(heard(), "ready");
    auto resize = [&](unsigned short columns, unsigned short rows) {
        winsize ws{};
        ws.ws_col = columns;
        ws.ws_row = rows;
        ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
    };
    auto queries = [&] {
        std::size_t count = 0;
        for (std::size_t at = screen_.find("\x1b[6n\x1b[c"); at != std::string::npos;
             at = screen_.find("\x1b[6n\x1b[c", at + 1)) {
            ++count;
        }
        return count;
    };
    resize(120, 50);
    resize(90, 30);
    resize(70, 20);
    ASSERT_TRUE(eventually([&] { return queries() == 2; }));
    type("k\x1b[7;9Rm\x1b[?62;22c");
    EXPECT_EQ(heard(), "resize 70x20 9,7");
    EXPECT_EQ(heard(), "107:0");
    EXPECT_EQ(heard(), "109:0");

    resize(50, 10);
    ASSERT_TRUE(eventually([&] { return queries() == 3; }));
    type("\x1b[25;99R\x1b[?62c");
    EXPECT_EQ(heard(), "resize 50x10 50,10");

    resize(4100, 5000);
    EXPECT_EQ(heard(), "resize 4096x4096 none");
    type("\x1b[3;3R\x1b[?62c" "z");
    EXPECT_EQ(heard(), "122:0");
    type("q");
    EXPECT_EQ(waitChild().status, 0);
    drainQuietly();
    EXPECT_EQ(queries(), 4u) << "the start, then one per resize taken";
}

// A resize wakes the key wait only: a call blocked elsewhere (here a wait
// for a child, as the printout waits for its spooler) goes on through it.
TEST_F(PtyFixture, ResizeInterruptsNothingButTheKeyWait) {
    spawn([&] {
        auto terminal = openOrExit();
        pid_t child = ::fork();
        if (child == 0) {
            busyFor(300);
            ::_exit(0);
        }
        say("ready");
        int status = 0;
        pid_t waited = ::waitpid(child, &status, 0);
        say(waited == child ? "reaped" : std::string("interrupted: ") + std::strerror(errno));
        ScreenSize size;
        std::optional<CellPosition> cursor;
        say(terminal->takeResize(size, cursor) ? "resize recorded" : "no resize");
        terminal->endProgram(0);
    });
    ASSERT_EQ(heard(), "ready");
    winsize ws{};
    ws.ws_col = 60;
    ws.ws_row = 20;
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
    EXPECT_EQ(heard(), "reaped");
    EXPECT_TRUE(screenShows("\x1b[6n\x1b[c"));
    type("\x1b[1;1R\x1b[?62c");
    EXPECT_EQ(heard(), "resize recorded");
    EXPECT_EQ(waitChild().status, 0);
}

TEST_F(PtyFixture, ResizeOnADumbTerminalAsksNothing) {
    spawn([&] {
        ::setenv("TERM", "dumb", 1);
        auto terminal = openOrExit();
        say("ready");
        reportKeysAndResizes(*terminal, [&](const std::string& line) { say(line); });
    });
    ASSERT_EQ(heard(), "ready");
    winsize ws{};
    ws.ws_col = 60;
    ws.ws_row = 20;
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
    EXPECT_EQ(heard(), "resize 60x20 none");
    type("q");
    EXPECT_EQ(waitChild().status, 0);
    drainQuietly();
    EXPECT_EQ(screen_, "");
}

// Each write of the run goes through the write seam; one that finds the
// terminal gone ends the program as a hangup, with the settings put back and
// nothing more written.
class FailingIo final : public TerminalIo {
public:
    ssize_t write(int fd, const char* bytes, std::size_t length) override {
        if (failing) {
            errno = EIO;
            return -1;
        }
        return ::write(fd, bytes, length);
    }
    int waitWritable(int fd) override {
        pollfd request{fd, POLLOUT, 0};
        return ::poll(&request, 1, -1);
    }
    bool failing = false;
};

TEST_F(PtyFixture, AWriteThatFindsTheTerminalGoneEndsAsAHangup) {
    spawn([&] {
        FailingIo io;
        std::string reason;
        auto terminal = PosixTerminal::open(reason, io);
        if (!terminal) {
            ::_exit(91);
        }
        terminal->write("seen");
        say("ready");
        io.failing = true;
        terminal->write("lost");
        say("went on");
    });
    ASSERT_EQ(heard(), "ready");
    EXPECT_EQ(waitChild().status, 129);
    EXPECT_EQ(heard(), "");
    expectRestored();
    drainQuietly();
    EXPECT_EQ(screen_, "\x1b[?7lseen");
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
