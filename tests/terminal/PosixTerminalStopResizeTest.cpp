// Stop and continue, and resizes, on the real terminal.

#include "terminal/PosixTerminalFixture.h"

namespace kadlemor {
namespace {

using namespace testing;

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
        EXPECT_EQ(heard(), "120:0");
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

// The child's side of the resize tests: keys and taken resizes, told one a line.
void reportKeysAndResizes(OpenTerminal& terminal, const std::function<void(const std::string&)>& say) {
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
        // Busy, not in the key wait, until the parent's three resizes are done.
        awaitSize(70, 20);
        reportKeysAndResizes(*terminal, [&](const std::string& line) { say(line); });
    });
    ASSERT_TRUE(screenShows(startQuery));
    type("\x1b[40;1R\x1b[?62c");
    ASSERT_EQ(heard(), "ready");
    auto resize = [&](unsigned short columns, unsigned short rows) {
        winsize ws{};
        ws.ws_col = columns;
        ws.ws_row = rows;
        ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
    };
    auto count = [&](const std::string& bytes) {
        std::size_t found = 0;
        for (std::size_t at = screen_.find(bytes); at != std::string::npos; at = screen_.find(bytes, at + 1)) {
            ++found;
        }
        return found;
    };
    auto queries = [&] { return count("\x1b[6n"); };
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
    EXPECT_EQ(count(startQuery), 1u);
    EXPECT_EQ(count("\x1b[6n\x1b[c"), 3u) << "a resize asks the cursor only, never the background";
}

// A resize wakes the key wait only: a call blocked elsewhere (here a wait
// for a child, as the printout waits for its spooler) goes on through it.
TEST_F(PtyFixture, ResizeInterruptsNothingButTheKeyWait) {
    spawn([&] {
        auto terminal = openOrExit();
        pid_t child = ::fork();
        if (child == 0) {
            awaitSize(60, 20);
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

}  // namespace
}  // namespace kadlemor
