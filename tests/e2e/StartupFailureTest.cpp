// What the process meets at its start: a start-up that fails after the
// terminal went raw (the memory for a huge screen cannot be had), a file-size
// limit, and SIGCHLD inherited as ignored.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"
#include "e2e/ResultRun.h"

#if defined(__SANITIZE_ADDRESS__)
#define KADLEMOR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KADLEMOR_UNDER_ASAN 1
#endif
#endif

namespace kadlemor::e2e {
namespace {

// Enough address space for the program on an 80 by 25 terminal, too little
// for the cells of 2000 by 2000 (found by trying: the program starts in
// 4 MiB built with g++ and its static runtime, in 6 MiB with clang++ and a
// shared one, and needs about 12 MiB for that screen).
constexpr rlim_t addressSpace = 8 * 1024 * 1024;

bool underAddressSanitizer() {
#ifdef KADLEMOR_UNDER_ASAN
    return true;
#else
    return false;
#endif
}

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

// (ulimit -f 1; kadlemor): the result file outgrows the limit. The write
// fails and is told; SIGXFSZ does not end the program.
TEST(ProcessSetup, FileSizeLimitMakesTheResultFileFailAndTheRunGoesOn) {
    SpawnOptions options;
    options.limits = {{RLIMIT_FSIZE, 1024}};
    PtySession s(options);
    ASSERT_TRUE(reachFileOffer(s));
    s.type("a\r");
    ASSERT_TRUE(s.waitFor([&] {
        int r = s.findRow("Chyba: vysledek testu se nepodarilo zapsat do souboru VYSLEDEK.TXT. (File too la");
        return r > 0 && s.row(r + 1) == "rge)" && s.row(r + 2) == continuePrompt;
    })) << dump(s);
    s.type("k");
    ASSERT_TRUE(waitForPrompt(s, printOffer)) << dump(s);
    s.type("n\r");
    ASSERT_NO_FATAL_FAILURE(expectNormalEnd(s));
}

// Started with SIGCHLD ignored (an inherited "ignore" makes the kernel reap
// children at once): a spooler that took every byte and ended 0 is still a
// printout that succeeded.
TEST(ProcessSetup, InheritedIgnoredChildSignalStillGivesTheSpoolersStatus) {
    if (::access("/dev/lp0", F_OK) == 0) {
        GTEST_SKIP() << "a parallel printer device is present; the printout would go there";
    }
    std::filesystem::path bin = std::filesystem::temp_directory_path() /
                                ("kadlemor-good-lp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "lp") << "#!/bin/sh\n"
                                 "cat > \"$FAKE_LP_DIR/printed\"\n";
    std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);

    SpawnOptions options;
    options.ignoredSignals = {SIGCHLD};
    options.environment = {"PATH=" + bin.string() + ":/usr/bin:/bin",
                           "FAKE_LP_DIR=" + bin.string()};
    PtySession s(options);
    ASSERT_TRUE(reachFileOffer(s));
    s.type("n\r");
    ASSERT_TRUE(waitForPrompt(s, printOffer)) << dump(s);
    s.type("a\r");
    ASSERT_TRUE(s.waitFor([&] {
        int r = s.findRow("Vysledek testu se tiskne...");
        return r > 0 && s.row(r + 1) == continuePrompt;
    })) << "the printout was not told as done" << dump(s);
    EXPECT_EQ(s.findRow("Chyba:"), 0) << dump(s);
    // The spooler had the whole document: its 28 lines.
    std::string printed = readFile((bin / "printed").string());
    std::size_t lines = 0;
    for (std::size_t at = printed.find("\r\n"); at != std::string::npos;
         at = printed.find("\r\n", at + 2)) {
        ++lines;
    }
    EXPECT_EQ(lines, 28u);
    s.type("k");
    ASSERT_NO_FATAL_FAILURE(expectNormalEnd(s));
    std::error_code ignored;
    std::filesystem::remove_all(bin, ignored);
}

}  // namespace
}  // namespace kadlemor::e2e
