#include "console/InputQueue.h"

#include <gtest/gtest.h>

#include <string>

namespace kadlemor {
namespace {

// The keys queued, taken: "97" a key, "0:72" a two-part key.
std::string takeAll(InputQueue& queue) {
    std::string text;
    Key key;
    while (queue.take(key)) {
        if (!text.empty()) {
            text += ' ';
        }
        text += std::to_string(key.code);
        if (key.code == 0) {
            text += ':' + std::to_string(key.scan);
        }
    }
    return text;
}

TEST(InputQueue, KeepsTheOrderAndDropsWhatOverflowsAcrossTheRingsEnd) {
    InputQueue queue;
    queue.push(Key{'x', 0});
    queue.push(Key{0, 72});
    EXPECT_EQ(takeAll(queue), "120 0:72");
    EXPECT_TRUE(queue.empty());

    // Three quarters in and out moves the start near the ring's end, so a
    // full queue wraps; keys beyond the capacity are dropped, the first kept.
    for (int i = 0; i < 3000; ++i) {
        queue.push(Key{'a', 0});
    }
    EXPECT_EQ(takeAll(queue).size(), 3000u * 3 - 1);
    // The queue keeps 4096 keys typed ahead.
    constexpr std::size_t kept = 4096;
    for (std::size_t i = 0; i < kept + 5; ++i) {
        queue.push(Key{static_cast<std::uint8_t>('0' + i % 10), 0});
    }
    Key key;
    for (std::size_t i = 0; i < kept; ++i) {
        ASSERT_TRUE(queue.take(key));
        ASSERT_EQ(key.code, '0' + i % 10) << i;
    }
    EXPECT_FALSE(queue.take(key));

    queue.push(Key{'z', 0});
    queue.clear();
    EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace kadlemor
