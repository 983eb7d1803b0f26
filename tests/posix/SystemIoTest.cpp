// The one write loop every byte to a descriptor goes through (the terminal,
// the endings, the printer, the result file, standard output), driven by a
// scripted stand-in for the system's calls.

#include "posix/SystemIo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

namespace kadlemor {
namespace {

// Each write takes at most the next step's byte count, or fails with its
// error; once the script is spent, writes take everything. Nothing reads: a
// read is counted, and fails.
struct Step {
    ssize_t take;  // bytes taken at most, or -1 with `error`
    int error = 0;
};

class ScriptedIo final : public SystemIo {
public:
    explicit ScriptedIo(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {}

    ssize_t read(int, char*, std::size_t) override {
        ++others;
        errno = ENOSYS;
        return -1;
    }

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

    std::string written;
    int writes = 0;
    int others = 0;
    std::vector<int> fds;

private:
    std::deque<Step> steps_;
};

constexpr int descriptor = 7;
const std::string text = "\x1b[97mKADLEMOR\r\n";  // 15 bytes

constexpr Interruption retried = Interruption::retried;
constexpr Interruption fails = Interruption::fails;

TEST(WriteAll, EveryByteGoesOutInOrderWhateverComesBetween) {
    struct Case {
        const char* name;
        Interruption interruption;
        std::vector<Step> steps;
        int writes;
    };
    const Case cases[] = {
        {"one write", retried, {}, 1},
        {"one write, interruptions failing", fails, {}, 1},
        {"short writes: the rest follows", retried, {{4}, {1}, {6}}, 4},
        {"short writes, interruptions failing", fails, {{4}, {1}, {6}}, 4},
        {"EINTR before anything moved is retried", retried, {{-1, EINTR}, {-1, EINTR}}, 3},
        {"EINTR after a short write is retried", retried, {{5}, {-1, EINTR}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIo io(c.steps);
        EXPECT_EQ(writeAll(io, descriptor, text, c.interruption), WriteEnd::complete);
        EXPECT_EQ(io.written, text);
        EXPECT_EQ(io.writes, c.writes);
        EXPECT_EQ(io.others, 0);
        for (int fd : io.fds) {
            EXPECT_EQ(fd, descriptor);
        }
    }
}

// A descriptor that refuses ends the loop at once, with errno saying why:
// nothing more is tried, so the caller can tell the user or end the program
// instead of spinning.
TEST(WriteAll, ARefusalEndsTheWriteWithItsError) {
    struct Case {
        const char* name;
        Interruption interruption;
        std::vector<Step> steps;
        std::string written;
        int error;
    };
    const Case cases[] = {
        {"EIO", retried, {{-1, EIO}}, "", EIO},
        {"EIO after a short write", retried, {{6}, {-1, EIO}}, "\x1b[97mK", EIO},
        {"EPIPE", fails, {{-1, EPIPE}}, "", EPIPE},
        {"ENOSPC after a short write", fails, {{6}, {-1, ENOSPC}}, "\x1b[97mK", ENOSPC},
        {"a write that moves nothing is EIO", retried, {{0}}, "", EIO},
        {"a write that moves nothing, interruptions failing", fails, {{4}, {0}}, "\x1b[97", EIO},
        {"EINTR, interruptions failing", fails, {{-1, EINTR}}, "", EINTR},
        {"EINTR after a short write, interruptions failing", fails, {{5}, {-1, EINTR}}, "\x1b[97m",
         EINTR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIo io(c.steps);
        errno = 0;
        EXPECT_EQ(writeAll(io, descriptor, text, c.interruption), WriteEnd::failed);
        EXPECT_EQ(errno, c.error);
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
        EXPECT_EQ(writeAll(io, descriptor, text, retried, c.check), c.end);
        EXPECT_EQ(io.written, c.written);
    }
}

// For the endings, on a non-blocking descriptor: what it takes at once goes
// out, and where it takes no more (EAGAIN) the rest is dropped without any
// wait.
TEST(WriteAll, ANonBlockingDescriptorIsNeverWaitedFor) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        WriteEnd end;
        std::string written;
    };
    const Case cases[] = {
        {"EAGAIN at once", {{-1, EAGAIN}}, WriteEnd::cut, ""},
        {"EAGAIN after a short write", {{6}, {-1, EWOULDBLOCK}}, WriteEnd::cut, "\x1b[97mK"},
        {"EINTR, then EAGAIN", {{-1, EINTR}, {3}, {-1, EAGAIN}}, WriteEnd::cut, "\x1b[9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIo io(c.steps);
        EXPECT_EQ(writeAll(io, descriptor, text, retried), c.end);
        EXPECT_EQ(io.written, c.written);
        EXPECT_EQ(io.writes, static_cast<int>(c.steps.size()));
        EXPECT_EQ(io.others, 0);
    }
}

TEST(WriteAll, NothingToWriteCallsNothing) {
    for (Interruption interruption : {retried, fails}) {
        ScriptedIo io({{-1, EIO}});
        EXPECT_EQ(writeAll(io, descriptor, "", interruption), WriteEnd::complete);
        EXPECT_EQ(io.writes, 0);
    }
}

}  // namespace
}  // namespace kadlemor
