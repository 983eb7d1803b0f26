// A start-up in a small address space: the program needs little memory, and
// a huge screen adds next to nothing, since only the cells written are
// stored. (What else the process may meet at its start is tested where it
// shows: a file-size limit in ResultFileTest.cpp, SIGCHLD inherited as
// ignored in PrintoutTest.cpp.)

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

// Enough address space for the program (found by trying: it starts in
// 4 MiB built with g++ and its static runtime, in 6 MiB with clang++ and a
// shared one), far too little for every cell of the largest screen
// (4096 by 4096 cells of two bytes are 32 MiB).
constexpr rlim_t addressSpace = 8 * 1024 * 1024;

// The program under the limit, its standard error caught in a file.
SpawnOptions limited(int columns, int rows) {
    SpawnOptions options;
    options.binary = "/bin/sh";
    options.args = {"-c", "exec \"$0\" 2>stderr", kadlemorBinary()};
    options.columns = columns;
    options.rows = rows;
    options.limits = {{RLIMIT_AS, addressSpace}};
    return options;
}

TEST(StartupFailure, AHugeScreenStartsInTheAddressSpaceOfASmallOne) {
    if (underAddressSanitizer()) {
        GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit";
    }
    for (int side : {80, 4096}) {
        PtySession s(limited(side, side == 80 ? 25 : side));
        ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << side << dump(s);
        s.type("\x03");
        auto status = s.waitExit();
        ASSERT_TRUE(status) << side;
        EXPECT_EQ(status->shellStatus(), 255) << side << status->describe();
        EXPECT_EQ(readFile(s.workDir() + "/stderr"), "") << side;
        EXPECT_EQ(s.termiosDifference(), "") << side;
    }
}

// A terminal that refuses raw mode: the program says so in one line and
// ends with 1, before it has sent the terminal a byte, and leaves the
// settings as they were.
TEST(StartupFailure, ATerminalThatRefusesRawModeGetsNothingAndOneLine) {
    SpawnOptions options;
    options.binary = "/bin/sh";
    options.args = {"-c", "exec \"$0\" 2>stderr", kadlemorBinary()};
    options.environment = {"LD_PRELOAD=" KADLEMOR_TCSETATTR_REFUSE,
                           // A sanitized program wants its runtime first.
                           "ASAN_OPTIONS=verify_asan_link_order=0"};
    PtySession s(options);
    auto status = s.waitExit();
    ASSERT_TRUE(status) << "still running" << dump(s);
    EXPECT_EQ(status->shellStatus(), 1) << status->describe();
    EXPECT_EQ(readFile(s.workDir() + "/stderr"),
              "kadlemor: program potrebuje terminal (/dev/tty: Input/output error)\n");
    EXPECT_EQ(s.output(), "");
    EXPECT_EQ(s.termiosDifference(), "");
}

}  // namespace
}  // namespace kadlemor::e2e
