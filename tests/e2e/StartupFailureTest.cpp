// A start-up that fails after the terminal went raw: the memory for a huge
// screen cannot be had. (What else the process may meet at its start is
// tested where it shows: a file-size limit in ResultFileTest.cpp, SIGCHLD
// inherited as ignored in PrintoutTest.cpp.)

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

// Enough address space for the program on an 80 by 25 terminal, too little
// for the cells of 2000 by 2000 (found by trying: the program starts in
// 4 MiB built with g++ and its static runtime, in 6 MiB with clang++ and a
// shared one, and needs about 12 MiB for that screen).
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

TEST(StartupFailure, OutOfMemoryRestoresTheTerminalAndEndsWithOneLine) {
    if (underAddressSanitizer()) {
        GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit";
    }
    // The same limit on a usual terminal: the program starts, so what fails
    // below is the huge screen and not the limit itself.
    {
        PtySession s(limited(80, 25));
        ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
        s.type("\x03");
        auto status = s.waitExit();
        ASSERT_TRUE(status);
        EXPECT_EQ(status->shellStatus(), 255) << status->describe();
    }

    PtySession s(limited(2000, 2000));
    auto status = s.waitExit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited) << status->describe();
    EXPECT_EQ(status->code, 1);
    EXPECT_EQ(readFile(s.workDir() + "/stderr"), "kadlemor: nedostatek pameti\n");
    EXPECT_EQ(s.termiosDifference(), "");
    // Autowrap and the cursor come back after the last switch the run made.
    const std::string& out = s.output();
    std::size_t wrapOff = out.rfind("\x1b[?7l");
    if (wrapOff != std::string::npos) {
        EXPECT_NE(out.find("\x1b[?7h", wrapOff), std::string::npos) << "autowrap left off";
    }
    EXPECT_EQ(out.find(startPrompt), std::string::npos) << "the intro was shown";
    EXPECT_EQ(out.find("\x1b[6n"), std::string::npos) << "the start-up query went out; its answer would reach the shell";
}

}  // namespace
}  // namespace kadlemor::e2e
