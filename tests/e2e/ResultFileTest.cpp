// The result file in whole runs: what takes its name, and what a failed
// write leaves behind.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"
#include "e2e/ResultRun.h"

namespace kadlemor::e2e {
namespace {

// Hidden names in the working directory: new files a failure left behind.
std::vector<std::string> leftovers(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().front() == '.') {
            found.push_back(entry.path().filename().string());
        }
    }
    return found;
}

// The file offer answered A: the failure line (wrapped after its 80th
// column), the continue prompt; then N at the print offer, and a normal end.
void expectFailureToldAndNormalEnd(PtySession& s, const std::string& reason) {
    s.type("a\r");
    ASSERT_TRUE(s.waitForText(std::string(continuePrompt))) << dump(s);
    const std::string line = std::string(fileFailed) + " (" + reason + ")";
    int row = s.findRow(line.substr(0, 80));
    EXPECT_GT(row, 0) << dump(s);
    EXPECT_EQ(s.row(row + 1), line.substr(80)) << dump(s);
    EXPECT_EQ(s.row(row + 2), continuePrompt) << dump(s);
    s.type("k");
    ASSERT_TRUE(waitForPrompt(s, printOffer)) << dump(s);
    s.type("n\r");
    ASSERT_NO_FATAL_FAILURE(expectNormalEnd(s));
}

// A FIFO of the file's name, which no one reads, is refused at once instead
// of holding the offer until the break key.
TEST(ResultFile, FifoOfTheNameIsRefusedAtOnce) {
    PtySession s;
    const std::string name = s.workDir() + "/vysledek.txt";
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    ASSERT_TRUE(reachFileOffer(s));
    ASSERT_NO_FATAL_FAILURE(expectFailureToldAndNormalEnd(s, "neni obycejny soubor"));
    struct stat info {};
    ASSERT_EQ(::lstat(name.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(leftovers(s.workDir()), std::vector<std::string>{});
}

const std::string oldResult = "the whole result of an earlier run\r\n";

// A file-size limit below the result's size makes a write fail with EFBIG:
// the failure is told, an old file stays whole (where there was none, none
// is made), nothing is left beside it.
void runWithFileSizeLimit(std::vector<int> ignoredSignals, bool oldFile) {
    SpawnOptions options;
    if (oldFile) {
        options.files = {{"vysledek.txt", oldResult}};
    }
    options.limits = {{RLIMIT_FSIZE, 1024}};
    options.ignoredSignals = std::move(ignoredSignals);
    PtySession s(options);
    ASSERT_TRUE(reachFileOffer(s));
    ASSERT_NO_FATAL_FAILURE(expectFailureToldAndNormalEnd(s, "File too large"));
    EXPECT_EQ(fileExists(s.workDir() + "/vysledek.txt"), oldFile);
    EXPECT_EQ(readFile(s.workDir() + "/vysledek.txt"), oldFile ? oldResult : "");
    EXPECT_EQ(leftovers(s.workDir()), std::vector<std::string>{});
}

// With SIGXFSZ already ignored by the parent: the replacement alone.
TEST(ResultFile, FailedWriteKeepsTheOldFile) {
    ASSERT_NO_FATAL_FAILURE(runWithFileSizeLimit({SIGXFSZ}, true));
}

// The program with the stand-in for fsync(2) preloaded, which logs each
// flush to "fsync.log" in the working directory and, when `hold`, keeps the
// result file's flush waiting.
SpawnOptions watchingFlushes(bool hold) {
    SpawnOptions options;
    options.environment = {"LD_PRELOAD=" KADLEMOR_FSYNC_WATCH, "KADLEMOR_FSYNC_LOG=fsync.log",
                           // A sanitized program wants its runtime first.
                           "ASAN_OPTIONS=verify_asan_link_order=0"};
    if (hold) {
        options.environment.push_back("KADLEMOR_FSYNC_HOLD=1");
    }
    return options;
}

// The new file is flushed, renamed, and then its directory is flushed, so
// that the new name survives a power loss too.
TEST(ResultFile, TheFileAndThenItsDirectoryAreFlushed) {
    PtySession s(watchingFlushes(false));
    ASSERT_TRUE(reachFileOffer(s));
    s.type("a\r");
    ASSERT_TRUE(s.waitForText(std::string(fileWritten))) << dump(s);
    EXPECT_EQ(readFile(s.workDir() + "/fsync.log"), "file\ndirectory\n");
    s.type("k");
    ASSERT_TRUE(waitForPrompt(s, printOffer)) << dump(s);
    s.type("n\r");
    ASSERT_NO_FATAL_FAILURE(expectNormalEnd(s));
}

// SIGTERM or SIGHUP while the result is being written (here: held in its
// flush, every byte written) ends the program at once and takes the new
// file with it; an old result stays as it was.
TEST(ResultFile, AnEndingMidWayLeavesNoNewFile) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        SpawnOptions options = watchingFlushes(true);
        const bool oldFile = signal == SIGTERM;
        if (oldFile) {
            options.files = {{"vysledek.txt", oldResult}};
        }
        PtySession s(options);
        ASSERT_TRUE(reachFileOffer(s));
        s.type("a\r");
        ASSERT_TRUE(s.waitFor([&] { return readFile(s.workDir() + "/fsync.log") == "file\n"; }))
            << "the result file was never flushed" << dump(s);
        ASSERT_EQ(leftovers(s.workDir()).size(), 1U);
        s.sendSignal(signal);
        auto status = s.waitExit(3s);
        ASSERT_TRUE(status) << "still running after the signal" << dump(s);
        EXPECT_EQ(status->shellStatus(), 128 + signal) << status->describe();
        EXPECT_EQ(leftovers(s.workDir()), std::vector<std::string>{});
        EXPECT_EQ(fileExists(s.workDir() + "/vysledek.txt"), oldFile);
        EXPECT_EQ(readFile(s.workDir() + "/vysledek.txt"), oldFile ? oldResult : "");
        EXPECT_EQ(s.termiosDifference(), "");
    }
}

// A stack limit of 14 kB, about the least the program starts with (with
// the addresses fixed: a randomised start of the stack takes up to 8 kB of
// it at random): resolving the file's name and writing it needs no large
// buffer on the stack.
TEST(ResultFile, IsWrittenUnderASmallStack) {
    if (underAddressSanitizer()) {
        GTEST_SKIP() << "AddressSanitizer needs a far larger stack";
    }
    if (!fixedAddressesPossible()) {
        GTEST_SKIP() << "address space randomisation cannot be turned off here";
    }
    SpawnOptions options;
    options.limits = {{RLIMIT_STACK, 14 * 1024}};
    options.fixedAddresses = true;
    PtySession s(options);
    ASSERT_TRUE(reachFileOffer(s));
    s.type("a\r");
    ASSERT_TRUE(s.waitForText(std::string(fileWritten))) << dump(s);
    s.type("k");
    ASSERT_TRUE(waitForPrompt(s, printOffer)) << dump(s);
    s.type("n\r");
    ASSERT_NO_FATAL_FAILURE(expectNormalEnd(s));
    EXPECT_GT(readFile(s.workDir() + "/vysledek.txt").size(), 2000U);
}

// As `(ulimit -f 2; kadlemor)` starts it: SIGXFSZ at its default must not
// end the program, with or without an earlier result.
TEST(ResultFile, FileSizeLimitIsToldAndTheRunGoesOn) {
    for (bool oldFile : {true, false}) {
        SCOPED_TRACE(oldFile ? "an earlier result" : "no earlier result");
        ASSERT_NO_FATAL_FAILURE(runWithFileSizeLimit({}, oldFile));
    }
}

}  // namespace
}  // namespace kadlemor::e2e
