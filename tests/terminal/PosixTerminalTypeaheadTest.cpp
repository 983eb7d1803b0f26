// Keys typed ahead on the real terminal: discarded when asked, kept and
// bounded while the start-up query waits.

#include "terminal/PosixTerminalFixture.h"

namespace kadlemor {
namespace {

using namespace testing;

TEST_F(PtyFixture, DiscardedTypeaheadIsNotRead) {
    spawn([&] {
        auto terminal = openOrExit();
        say("ready");
        awaitTyped(5);  // the parent types meanwhile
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
    ASSERT_TRUE(screenShows(startQuery));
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

}  // namespace
}  // namespace kadlemor
