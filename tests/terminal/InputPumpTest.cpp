// The input pump on a socket pair: the test writes what a terminal would
// send, the pump reads, decodes and queues it.

#include "terminal/InputPump.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "terminal/UniqueFd.h"

namespace kadlemor {
namespace {

class InputPumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        ours_.reset(fds[0]);
        terminal_.reset(fds[1]);
        // Room for a flood far larger than the queue.
        int size = 1 << 20;
        ::setsockopt(terminal_.get(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        ::setsockopt(ours_.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        pump_.emplace(ours_.get(), true);
    }

    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(terminal_.get(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }

    // Reads until nothing more has arrived.
    void pumpAll() {
        while (pump_->wait(monotonicMillis(), false) == InputPump::Wait::ready) {
            ASSERT_TRUE(pump_->readAvailable());
        }
    }

    std::string keys() {
        std::string codes;
        Key key;
        while (pump_->takeKey(key)) {
            codes += static_cast<char>(key.code);
        }
        return codes;
    }

    UniqueFd ours_;
    UniqueFd terminal_;
    std::optional<InputPump> pump_;
};

// Typed ahead beyond the bound, the first keys are kept and the rest are
// dropped, as an overflowing terminal input queue drops them; the answers
// asked for still count, and the keys after a drained queue come through.
TEST_F(InputPumpTest, TypedAheadKeysAreBoundedAndAnswersStillCount) {
    std::string flood;
    for (int i = 0; i < 100000; ++i) {
        flood += static_cast<char>('a' + i % 26);
    }
    pump_->expectReplies(monotonicMillis());
    send(flood.substr(0, 50000) + "\x1b[12;34R" + flood.substr(50000) + "\x1b[?62;22c");
    ASSERT_NO_FATAL_FAILURE(pumpAll());
    EXPECT_TRUE(pump_->attributesSeen());
    ASSERT_TRUE(pump_->reported());
    EXPECT_EQ(pump_->reported()->column, 34);
    EXPECT_EQ(pump_->reported()->row, 12);
    const std::string kept = keys();
    EXPECT_EQ(kept.size(), 4096u);
    EXPECT_EQ(kept, flood.substr(0, kept.size()));

    send("xyz");
    ASSERT_NO_FATAL_FAILURE(pumpAll());
    EXPECT_EQ(keys(), "xyz");
}

// A paste is read in pieces of a few kilobytes, each as one read.
TEST_F(InputPumpTest, APasteIsReadFourKilobytesAtATime) {
    std::string paste;
    for (int i = 0; i < 3 * 4096; ++i) {
        paste += static_cast<char>('a' + i % 26);
    }
    send(paste);
    std::string taken;
    int reads = 0;
    while (taken.size() < paste.size() &&
           pump_->wait(monotonicMillis() + 1000, false) == InputPump::Wait::ready) {
        ASSERT_TRUE(pump_->readAvailable());
        ++reads;
        taken += keys();
    }
    EXPECT_EQ(taken, paste);
    EXPECT_EQ(reads, 3);
}

// Keys taken from the front make room at the back: the order holds across
// the queue's wrap, and so does its bound.
TEST_F(InputPumpTest, TheQueueKeepsItsOrderAndBoundAcrossItsWrap) {
    auto letters = [](char first, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += static_cast<char>(first + i % 26);
        }
        return text;
    };
    const std::string before = letters('a', 4000);
    send(before);
    ASSERT_NO_FATAL_FAILURE(pumpAll());
    Key key;
    std::string front;
    for (int i = 0; i < 3000 && pump_->takeKey(key); ++i) {
        front += static_cast<char>(key.code);
    }
    EXPECT_EQ(front, before.substr(0, 3000));
    const std::string after = letters('A', 3200);
    send(after);
    ASSERT_NO_FATAL_FAILURE(pumpAll());
    EXPECT_EQ(keys(), before.substr(3000) + after.substr(0, 3096));
}

TEST_F(InputPumpTest, KeysKeepTheirOrderAroundTheAnswers) {
    pump_->expectReplies(monotonicMillis());
    send("a\x1b[3;4Rb\x1b[?1;2cc");
    ASSERT_NO_FATAL_FAILURE(pumpAll());
    EXPECT_EQ(keys(), "abc");
    EXPECT_TRUE(pump_->attributesSeen());
    ASSERT_TRUE(pump_->reported());
    EXPECT_EQ(pump_->reported()->column, 4);

    // A second query starts afresh.
    pump_->expectReplies(monotonicMillis());
    EXPECT_FALSE(pump_->attributesSeen());
    EXPECT_FALSE(pump_->reported());
}

TEST_F(InputPumpTest, DiscardDropsTheQueueAndThePendingBytes) {
    send("abc\x1b[");
    ASSERT_NO_FATAL_FAILURE(pumpAll());
    pump_->discard();
    send("A");
    ASSERT_NO_FATAL_FAILURE(pumpAll());
    EXPECT_EQ(keys(), "A");
}

TEST_F(InputPumpTest, TheOtherEndClosedIsGone) {
    terminal_.reset();
    ASSERT_EQ(pump_->wait(std::nullopt, false), InputPump::Wait::ready);
    EXPECT_FALSE(pump_->readAvailable());
}

TEST_F(InputPumpTest, NothingArrivingTimesOut) {
    EXPECT_EQ(pump_->wait(monotonicMillis() + 20, true), InputPump::Wait::timedOut);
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
    KeyDecoder::Millis previous = monotonicMillis();
    while (std::chrono::steady_clock::now() < end) {
        const auto before = steadyMillis();
        const KeyDecoder::Millis now = monotonicMillis();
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
