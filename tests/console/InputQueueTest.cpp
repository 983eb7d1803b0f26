#include "console/InputQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace kadlemor {
namespace {

InputEvent keyEvent(std::uint8_t code, std::uint8_t scan = 0) {
    InputEvent event;
    event.key = Key{code, scan};
    return event;
}

// The keys queued, taken: "97" a key, "0:72" a two-part key.
std::string takeAll(InputQueue& queue) {
    std::string text;
    Key key;
    while (queue.takeKey(key)) {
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

TEST(InputQueue, RunsAndSingleKeysKeepTheirOrder) {
    InputQueue queue;
    const std::uint8_t run[] = {'a', 'b', 'c'};
    queue.take(keyEvent('x'));
    queue.takePrintable(run, 3);
    queue.take(keyEvent(0, 72));
    queue.takePrintable(run, 1);
    EXPECT_EQ(takeAll(queue), "120 97 98 99 0:72 97");
    EXPECT_FALSE(queue.hasKey());
}

// 4096 keys fit; what comes beyond is dropped, whether it comes as a run or
// alone, and the ring keeps its order across its end.
TEST(InputQueue, AFullRingDropsWhatComesBeyondIt) {
    InputQueue queue;
    std::uint8_t run[5000];
    for (std::size_t i = 0; i < sizeof run; ++i) {
        run[i] = static_cast<std::uint8_t>('0' + i % 10);
    }
    Key key;
    // Three keys taken first, so the ring wraps.
    queue.takePrintable(run, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(queue.takeKey(key));
    }
    queue.takePrintable(run, 4095);
    queue.take(keyEvent('A'));
    queue.take(keyEvent('B'));
    queue.takePrintable(run, 2);
    std::size_t taken = 0;
    std::uint8_t last = 0;
    bool inOrder = true;
    while (queue.takeKey(key)) {
        if (taken < 4095 && key.code != '0' + taken % 10) {
            inOrder = false;
        }
        last = key.code;
        ++taken;
    }
    EXPECT_EQ(taken, 4096u);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(last, 'A');
}

// A run is taken up to the count asked for, across the ring's end, and what
// is left stays queued in order.
TEST(InputQueue, RunsAreTakenUpToTheCountAskedFor) {
    InputQueue queue;
    std::uint8_t fill[4094];
    std::fill(std::begin(fill), std::end(fill), std::uint8_t{'.'});
    queue.takePrintable(fill, sizeof fill);
    Key run[8];
    std::size_t dropped = 0;
    while (dropped < sizeof fill) {
        dropped += queue.takeKeys(run, 8);
    }
    EXPECT_EQ(dropped, 4094u);
    const std::uint8_t text[] = {'a', 'b', 'c', 'd'};
    queue.takePrintable(text, 4);
    queue.take(keyEvent(0, 59));
    ASSERT_EQ(queue.takeKeys(run, 3), 3u);
    EXPECT_EQ(run[0].code, 'a');
    EXPECT_EQ(run[2].code, 'c');
    ASSERT_EQ(queue.takeKeys(run, 8), 2u);
    EXPECT_EQ(run[0].code, 'd');
    EXPECT_EQ(run[1].code, 0);
    EXPECT_EQ(run[1].scan, 59);
    EXPECT_EQ(queue.takeKeys(run, 8), 0u);
    EXPECT_FALSE(queue.hasKey());
}

TEST(InputQueue, DroppedKeysLeaveTheAnswersAlone) {
    InputQueue queue;
    const std::uint8_t run[] = {'a', 'b'};
    queue.takePrintable(run, 2);
    InputEvent report;
    report.kind = InputEvent::Kind::cursorReport;
    report.position = CellPosition{3, 25};
    queue.take(report);
    queue.dropKeys();
    EXPECT_FALSE(queue.hasKey());
    ASSERT_TRUE(queue.reported().has_value());
    EXPECT_EQ(queue.reported()->row, 25);
    queue.takePrintable(run + 1, 1);
    EXPECT_EQ(takeAll(queue), "98");
}

}  // namespace
}  // namespace kadlemor
