#pragma once

// The real terminal on a pseudo-terminal. Each test forks a child that makes
// the pty's slave its controlling terminal (so /dev/tty is the slave) and
// drives PosixTerminal there; it reports through a pipe, one line per fact.
// The parent plays the user and the terminal on the master side.

#include "console/TerminalSession.h"
#include "terminal/PosixTerminal.h"
#include "terminal/SignalHandlers.h"
#include "support/KeyWait.h"
#include "support/Pty.h"
#include "support/WriteStandIn.h"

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
#include <vector>

namespace kadlemor::testing {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

inline constexpr milliseconds patience{5000};  // generous: tests run in parallel

// The start-up query: cursor position, background colour, device attributes.
inline const std::string startQuery = "\x1b[6n\x1b]11;?\x1b\\\x1b[c";

struct ChildEnd {
    int status = -1;  // exit code, or 128 + signal; -1 if it had to be killed
    double cpuSeconds = 0;
};

class PtyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        PtyOptions options;
        options.columns = 100;
        options.rows = 40;
        ASSERT_TRUE(pty_.open(options, reason)) << reason;
        master_ = pty_.master();
        // Held open by the parent to read the settings before and after.
        ASSERT_EQ(::tcgetattr(pty_.slave(), &before_), 0);
    }

    void TearDown() override {
        pty_.kill();
        if (report_ >= 0) {
            ::close(report_);
        }
    }

    // Runs `body` in a child on the pty; `body` writes its facts with
    // say(). Returning from it ends the child with status 0.
    void spawn(const std::function<void()>& body, const char* locale = "C.UTF-8", bool controlling = true) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        std::string reason;
        pid_ = pty_.start([&] {
            ::close(pipeFds[0]);
            reportOut_ = pipeFds[1];
            ::setenv("LC_ALL", locale, 1);
            // A terminal of the usual kind unless a test says otherwise.
            ::setenv("TERM", "xterm-256color", 1);
            ::unsetenv("NO_COLOR");
            body();
        }, reason, controlling);
        ASSERT_GE(pid_, 0) << reason;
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
            if (!readOnceWithin(report_, reportBuffer_, std::min(until, steady_clock::now() + milliseconds(50)))) {
                // Readable with nothing read is the report's end.
                pollfd ended{report_, POLLIN, 0};
                if (steady_clock::now() >= until || ::poll(&ended, 1, 0) > 0) {
                    return "";
                }
                if (!testing::inKeyWaitOnly(pid_, pty_.slave())) {
                    waiting = false;
                } else if (!waiting) {
                    waiting = true;
                    waitingSince = steady_clock::now();
                } else if (steady_clock::now() - waitingSince >= milliseconds(500)) {
                    return "";
                }
            }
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
    bool childEnded() const { return pty_.childEnded(); }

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
        std::optional<ChildExit> exit = pty_.waitExit(steady_clock::now() + patience, [&] {
            if (master_ >= 0) {
                drainMaster(steady_clock::now() + milliseconds(10));
            } else {
                ::usleep(10000);
            }
            return true;
        });
        pty_.kill();
        pid_ = -1;
        if (exit) {
            end.status = exit->shellStatus();
            end.cpuSeconds = exit->cpuSeconds();
        }
        return end;
    }

    void closeMaster() {
        pty_.closeMaster();
        master_ = -1;
    }

    termios now() const {
        termios t{};
        ::tcgetattr(pty_.slave(), &t);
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

    bool drainMaster(steady_clock::time_point until) { return readOnceWithin(master_, screen_, until); }

    Pty pty_;
    int master_ = -1;  // the pty's master while it is open
    termios before_{};
    pid_t pid_ = -1;  // the child, until it is reaped
    int report_ = -1;
    int reportOut_ = -1;
    std::string reportBuffer_;
    std::string screen_;  // everything the child sent to the terminal
};

// The POSIX link under the real session, with the calls a child makes.
class OpenTerminal {
public:
    explicit OpenTerminal(std::unique_ptr<PosixTerminal> link) : link_(std::move(link)), session_(*link_) {}

    PosixTerminal& link() { return *link_; }
    ScreenSize size() const { return session_.size(); }
    TerminalTraits traits() const { return session_.traits(); }
    CellPosition startCursor() { return session_.start(); }
    bool blackBackground() {
        session_.start();
        return session_.blackBackground();
    }
    KeyResult readKey(Key& key) {
        std::string nothing;
        return session_.readKey(key, nothing);
    }
    bool takeBreakRequest() { return session_.takeBreak(); }
    bool takeResize(ScreenSize& size, std::optional<CellPosition>& cursor) {
        const TerminalChange change = session_.takeChange();
        resumed_ = resumed_ || change.resumed;
        size = change.size;
        cursor = change.cursor;
        return change.resized;
    }
    bool takeResumed() {
        const bool resumed = resumed_ || session_.takeChange().resumed;
        resumed_ = false;
        return resumed;
    }
    void write(std::string_view bytes) { session_.write(bytes); }
    void discardTypeahead() { session_.discardTypeahead(); }
    [[noreturn]] void endProgram(int status) { session_.end(status); }
    void restore() { link_->restore(); }

private:
    std::unique_ptr<PosixTerminal> link_;
    TerminalSession session_;
    bool resumed_ = false;
};

inline std::unique_ptr<OpenTerminal> openOrExit() {
    std::string reason;
    auto terminal = PosixTerminal::open(reason);
    if (!terminal) {
        ::_exit(91);
    }
    return std::make_unique<OpenTerminal>(std::move(terminal));
}

// The state letter of /proc/<pid>/stat: 'T' while stopped.
inline char processState(pid_t pid) {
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
inline void makeForeground(int tty, pid_t group) {
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    ::tcsetpgrp(tty, group);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

inline std::string keyText(Key key) { return std::to_string(key.code) + ":" + std::to_string(key.scan); }

inline long long millisSince(const timespec& start) {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (t.tv_sec - start.tv_sec) * 1000LL + (t.tv_nsec - start.tv_nsec) / 1000000;
}

// In the child: waits until the terminal holds `count` typed bytes unread,
// or the patience runs out.
inline void awaitTyped(int count) {
    int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    auto until = steady_clock::now() + patience;
    int unread = 0;
    while (::ioctl(tty, FIONREAD, &unread) == 0 && unread < count && steady_clock::now() < until) {
        ::usleep(1000);
    }
    ::close(tty);
}

// In the child: waits until the window has the size, or the patience runs
// out. The kernel signals a resize before the new size shows, so every
// resize up to this one has been signalled by then.
inline void awaitSize(unsigned short columns, unsigned short rows) {
    int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    auto until = steady_clock::now() + patience;
    winsize ws{};
    while (::ioctl(tty, TIOCGWINSZ, &ws) == 0 && (ws.ws_col != columns || ws.ws_row != rows) &&
           steady_clock::now() < until) {
        ::usleep(1000);
    }
    ::close(tty);
}

// Busy for a while without looking at the terminal; a signal does not cut it
// short.
inline void busyFor(long long millis) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    while (millisSince(start) < millis) {
        ::usleep(10000);
    }
}

}  // namespace kadlemor::testing
