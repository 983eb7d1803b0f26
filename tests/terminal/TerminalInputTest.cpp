// The terminal's input on a socket pair: the test writes what a terminal
// would send, the wait sees it and the read hands it over.

#include "terminal/TerminalInput.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "posix/UniqueFd.h"

namespace kadlemor {
namespace {

class TerminalInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        ours_.reset(fds[0]);
        terminal_.reset(fds[1]);
        // Room for a flood far larger than one read.
        int size = 1 << 20;
        ::setsockopt(terminal_.get(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        ::setsockopt(ours_.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        input_.emplace(ours_.get());
    }

    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(terminal_.get(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }

    // The bytes of one read.
    struct Bytes final : LinkInput {
        void bytes(std::span<const std::uint8_t> data) override { text.append(data.begin(), data.end()); }
        void key(Key) override { ADD_FAILURE() << "a terminal's read gives bytes"; }
        std::string text;
    };

    UniqueFd ours_;
    UniqueFd terminal_;
    std::optional<TerminalInput> input_;
};

// A paste is read in pieces of a few kilobytes, each as one read.
TEST_F(TerminalInputTest, APasteIsReadFourKilobytesAtATime) {
    std::string paste;
    for (int i = 0; i < 3 * 4096; ++i) {
        paste += static_cast<char>('a' + i % 26);
    }
    send(paste);
    Bytes taken;
    int reads = 0;
    while (taken.text.size() < paste.size() &&
           input_->wait(monotonicMillis() + 1000, false) == TerminalInput::Wait::ready) {
        ASSERT_TRUE(input_->read(taken));
        ++reads;
    }
    EXPECT_EQ(taken.text, paste);
    EXPECT_EQ(reads, 3);
}

TEST_F(TerminalInputTest, TheOtherEndClosedIsGone) {
    terminal_.reset();
    ASSERT_EQ(input_->wait(std::nullopt, false), TerminalInput::Wait::ready);
    Bytes none;
    EXPECT_FALSE(input_->read(none));
}

TEST_F(TerminalInputTest, NothingArrivingTimesOut) {
    EXPECT_EQ(input_->wait(monotonicMillis() + 20, true), TerminalInput::Wait::timedOut);
}

// The key timeouts count in milliseconds of the monotonic clock (the steady
// clock here). Sampled for over a second, so across at least one change of
// the whole seconds, it stays between two readings of that clock taken
// around it and never goes back.
TEST(MonotonicMillis, FollowsTheMonotonicClockAcrossASecond) {
    using std::chrono::milliseconds;
    auto steadyMillis = [] {
        return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const auto end = std::chrono::steady_clock::now() + milliseconds(1100);
    TerminalLink::Millis previous = monotonicMillis();
    while (std::chrono::steady_clock::now() < end) {
        const auto before = steadyMillis();
        const TerminalLink::Millis now = monotonicMillis();
        const auto after = steadyMillis();
        ASSERT_LE(before, now);
        ASSERT_LE(now, after);
        ASSERT_GE(now, previous);
        previous = now;
        ::usleep(500);
    }
}

}  // namespace
}  // namespace kadlemor
