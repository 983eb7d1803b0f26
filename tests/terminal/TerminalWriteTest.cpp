// The one write loop every byte to the terminal goes through, driven by a
// scripted stand-in for write(2) and poll(2).

#include "terminal/TerminalWrite.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

namespace kadlemor {
namespace {

// Each write takes at most the next step's byte count, or fails with its
// error; once the script is spent, writes take everything.
struct Step {
    ssize_t take;  // bytes taken at most, or -1 with `error`
    int error = 0;
};

class ScriptedIo final : public TerminalIo {
public:
    explicit ScriptedIo(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {}

    ssize_t write(int fd, const char* bytes, std::size_t length) override {
        ++writes;
        fds.push_back(fd);
        ssize_t take = static_cast<ssize_t>(length);
        if (!steps_.empty()) {
            Step step = steps_.front();
            steps_.pop_front();
            if (step.take < 0) {
                errno = step.error;
                return -1;
            }
            take = std::min(take, step.take);
        }
        written.append(bytes, static_cast<std::size_t>(take));
        return take;
    }

    int waitWritable(int fd) override {
        ++waits;
        fds.push_back(fd);
        return 1;
    }

    std::string written;
    int writes = 0;
    int waits = 0;
    std::vector<int> fds;

private:
    std::deque<Step> steps_;
};

constexpr int terminalFd = 7;
const std::string text = "\x1b[97mKADLEMOR\r\n";  // 15 bytes

TEST(WriteAll, EveryByteGoesOutInOrderWhateverComesBetween) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int writes;
        int waits;
    };
    const Case cases[] = {
        {"one write", {}, 1, 0},
        {"short writes: the rest follows", {{4}, {1}, {6}}, 4, 0},
        {"EINTR before anything moved is retried", {{-1, EINTR}, {-1, EINTR}}, 3, 0},
        {"EINTR after a short write", {{5}, {-1, EINTR}}, 3, 0},
        {"EAGAIN waits until writable, then goes on", {{-1, EAGAIN}}, 2, 1},
        {"EWOULDBLOCK as EAGAIN, after a short write", {{3}, {-1, EWOULDBLOCK}, {2}}, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIo io(c.steps);
        EXPECT_EQ(writeAll(io, terminalFd, text), WriteEnd::complete);
        EXPECT_EQ(io.written, text);
        EXPECT_EQ(io.writes, c.writes);
        EXPECT_EQ(io.waits, c.waits);
        for (int fd : io.fds) {
            EXPECT_EQ(fd, terminalFd);
        }
    }
}

// A failing terminal ends the loop at once: nothing more is tried, so the
// caller can end the program instead of spinning.
TEST(WriteAll, ATerminalThatFailsIsGone) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string written;
    };
    const Case cases[] = {
        {"EIO", {{-1, EIO}}, ""},
        {"EIO after a short write", {{6}, {-1, EIO}}, "\x1b[97mK"},
        {"EPIPE", {{-1, EPIPE}}, ""},
        {"a write that moves nothing", {{0}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIo io(c.steps);
        EXPECT_EQ(writeAll(io, terminalFd, text), WriteEnd::gone);
        EXPECT_EQ(io.written, c.written);
        EXPECT_EQ(io.writes, static_cast<int>(c.steps.size()));
    }
}

bool giveUp() { return true; }
bool goOn() { return false; }

// Asked after every interruption, the check decides: giving up ends the
// write there and drops the rest (the break key on a terminal that takes
// nothing); going on writes every byte as before.
TEST(WriteAll, AnInterruptionMayGiveTheRestUp) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool (*check)();
        WriteEnd end;
        std::string written;
    };
    const Case cases[] = {
        {"EINTR, given up", {{-1, EINTR}}, giveUp, WriteEnd::cut, ""},
        {"a short write, given up", {{5}}, giveUp, WriteEnd::cut, "\x1b[97m"},
        {"EINTR, gone on", {{-1, EINTR}}, goOn, WriteEnd::complete, text},
        {"a short write, gone on", {{5}}, goOn, WriteEnd::complete, text},
        {"no interruption: nothing to ask", {}, giveUp, WriteEnd::complete, text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIo io(c.steps);
        EXPECT_EQ(writeAll(io, terminalFd, text, c.check), c.end);
        EXPECT_EQ(io.written, c.written);
    }
}

// For the endings: what the terminal takes at once goes out, and where it
// takes no more (EAGAIN) the rest is dropped without any wait.
TEST(WriteNow, NeverWaits) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        WriteEnd end;
        std::string written;
    };
    const Case cases[] = {
        {"all taken", {}, WriteEnd::complete, text},
        {"short writes, then the rest", {{4}, {3}}, WriteEnd::complete, text},
        {"EINTR is retried", {{-1, EINTR}}, WriteEnd::complete, text},
        {"EAGAIN at once", {{-1, EAGAIN}}, WriteEnd::cut, ""},
        {"EAGAIN after a short write", {{6}, {-1, EWOULDBLOCK}}, WriteEnd::cut, "\x1b[97mK"},
        {"EIO", {{-1, EIO}}, WriteEnd::gone, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIo io(c.steps);
        EXPECT_EQ(writeNow(io, terminalFd, text), c.end);
        EXPECT_EQ(io.written, c.written);
        EXPECT_EQ(io.waits, 0);
    }
}

TEST(WriteAll, NothingToWriteCallsNothing) {
    ScriptedIo io({{-1, EIO}});
    EXPECT_EQ(writeAll(io, terminalFd, ""), WriteEnd::complete);
    EXPECT_EQ(io.writes, 0);
}

}  // namespace
}  // namespace kadlemor
