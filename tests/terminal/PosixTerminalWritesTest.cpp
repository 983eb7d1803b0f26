// The real terminal's writes: through the write seam, the run's start in one
// piece with the start-up query, and a write that finds the terminal gone.

#include "terminal/PosixTerminalFixture.h"

namespace kadlemor {
namespace {

using namespace testing;

// Each write of the run goes through the write seam; one that finds the
// terminal gone ends the program as a hangup, with the settings put back and
// nothing more written.
TEST_F(PtyFixture, AWriteThatFindsTheTerminalGoneEndsAsAHangup) {
    spawn([&] {
        bool failing = false;
        testing::WriteStandIn io([&failing](int fd, const char* bytes, std::size_t length) -> ssize_t {
            if (failing) {
                errno = EIO;
                return -1;
            }
            return ::write(fd, bytes, length);
        });
        std::string reason;
        auto terminal = PosixTerminal::open(reason, io);
        if (!terminal) {
            ::_exit(91);
        }
        terminal->write("seen");
        say("ready");
        failing = true;
        terminal->write("lost");
        say("went on");
    });
    ASSERT_EQ(heard(), "ready");
    EXPECT_EQ(waitChild().status, 129);
    EXPECT_EQ(heard(), "");
    expectRestored();
    drainQuietly();
    EXPECT_EQ(screen_, "seen");
}

// The writes one to a line, ESC shown as ^[.
std::string shownWrites(const std::vector<std::string>& writes) {
    std::string shown;
    for (const std::string& w : writes) {
        for (char c : w) {
            shown += c == '\x1b' ? std::string("^[") : std::string(1, c);
        }
        shown += "|";
    }
    return shown;
}

// Autowrap off and the start-up query go out in one write.
TEST_F(PtyFixture, TheAutowrapSwitchTravelsWithTheStartQuery) {
    struct Case {
        const char* name;
        const char* noColor;  // null: not set
        const char* term;
        const char* writes;
    };
    const Case cases[] = {
        {"usual", nullptr, "xterm-256color", "^[[?7l^[[6n^[]11;?^[\\^[[c|"},
        {"no colour", "1", "xterm-256color", "^[[?7l^[[6n^[[c|"},
        {"dumb: nothing at all", nullptr, "dumb", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spawn([&] {
            if (c.noColor != nullptr) {
                ::setenv("NO_COLOR", c.noColor, 1);
            }
            ::setenv("TERM", c.term, 1);
            // Every write, as the terminal was sent it.
            std::vector<std::string> writes;
            testing::WriteStandIn io([&](int fd, const char* bytes, std::size_t length) {
                writes.emplace_back(bytes, length);
                return ::write(fd, bytes, length);
            });
            std::string reason;
            auto terminal = PosixTerminal::open(reason, io);
            if (!terminal) {
                ::_exit(91);
            }
            OpenTerminal open(std::move(terminal));
            open.startCursor();
            say(shownWrites(writes));
            open.endProgram(0);
        });
        EXPECT_EQ(heard(), c.writes);
        EXPECT_EQ(waitChild().status, 0);
        drainQuietly();
        closeReport();
    }
}

}  // namespace
}  // namespace kadlemor
