/*
 * Exercises the result file on a real file system, in two ways. Some tests go through the offer,
 * with typed answers, and compare both the bytes on the disk and the rows on the screen; others
 * drive ResultFile directly, where a status variable passed in carries the outcome and a
 * substitute write function can count, shorten or refuse the writes. Text is buffered on its way
 * to the disk, so the outcome is judged after close(), which sends the rest. Both ways are held to
 * the same expected 31 lines.
 */
#include "report/ResultFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "console/Console.h"
#include "questionnaire/QuestionEngine.h"
#include "report/ReportTestSupport.h"
#include "report/ResultOffers.h"
#include "support/MemoryTerminal.h"

namespace kadlemor {
namespace {

using testing::blinkingRed;
using testing::Dialogue;
using testing::screenRow;

// The field is the total as printed, padded to five columns: 777 is given as "  777", while -10000
// takes six. The warning lines come from the program's own constants because expectedDocument()
// has dropped the first three lines of the golden file.
std::string expectedFile(std::string_view field) {
    std::vector<std::string> lines{std::string(fileWarningLines[0]), std::string(fileWarningLines[1]), ""};
    for (const std::string& line : testing::expectedDocument(field)) {
        lines.push_back(line);
    }
    return testing::joinLines(lines);
}

// The same 31 lines that the file offer writes, onto a given file channel.
void writeThirtyOneLines(ResultFile& file, std::int16_t total) {
    for (std::string_view line : fileWarningLines) {
        file.writeText(line);
        file.endLine();
    }
    // A line end with no text before it makes the empty third line; the report's 28 lines then
    // bring the count to 31.
    file.endLine();
    ResultReport(total).writeDocument(file);
}

// Equal to the colour 15 that Dialogue sets, so finding it after the offer shows that the blinking
// red of the prompt did not stick.
constexpr std::uint8_t white = 0x0F;

// The fixture makes a fresh directory the working directory, so the relative file name never meets
// a file left by another test.
class ResultFileTest : public testing::InTempDirectory {};

TEST_F(ResultFileTest, FileOfferWritesThirtyOneLines) {
    Dialogue d;
    d.terminal.type("a\r");
    // The continue prompt takes a bare key, without a line end. Both inputs are queued before the
    // offer runs, and keysLeft() later proves that they were used up.
    d.terminal.type("k");

    offerResultFile(d.engine, d.console, 1234);

    std::string bytes = testing::readFile(ResultFile::fileName);
    EXPECT_EQ(bytes, expectedFile(" 1234"));
    // Pins the length apart from the expected text: 2025 bytes for the rest, plus the credit line
    // and its two-byte line end.
    EXPECT_EQ(bytes.size(), 2025 + creditLine.size() + 2);
    EXPECT_EQ(bytes.back(), '\n');

    EXPECT_EQ(screenRow(d.console, 1), std::string(fileOfferPrompt) + "a");
    EXPECT_EQ(screenRow(d.console, 2), fileWrittenNotice);
    EXPECT_EQ(d.console.cell(1, 2).attribute, white);
    EXPECT_EQ(screenRow(d.console, 3), continuePrompt);
    EXPECT_EQ(d.console.cell(1, 3).attribute, blinkingRed);
    EXPECT_EQ(d.console.cursor().row, 4);
    EXPECT_EQ(d.console.attribute(), white);
    EXPECT_EQ(d.terminal.keysLeft(), 0U);
}

TEST_F(ResultFileTest, AnswerNoLeavesNoFile) {
    Dialogue d;
    d.terminal.type("ne\r");
    offerResultFile(d.engine, d.console, 1234);
    EXPECT_FALSE(std::filesystem::exists(ResultFile::fileName));
    EXPECT_EQ(screenRow(d.console, 2), "");
    // The cursor stands right below the prompt: a refusal brings neither a notice nor a wait for a
    // key.
    EXPECT_EQ(d.console.cursor().row, 2);
}

TEST_F(ResultFileTest, LongerOldFileIsReplacedWhole) {
    // Longer than the new document, so old bytes left behind it would break the comparison.
    std::ofstream(std::string(ResultFile::fileName), std::ios::binary) << std::string(5000, 'x');
    ReadStatus status = ReadStatus::ok;
    {
        ResultFile file(status);
        writeThirtyOneLines(file, -10000);
        file.close();
    }
    EXPECT_EQ(status, ReadStatus::ok);
    std::string bytes = testing::readFile(ResultFile::fileName);
    EXPECT_EQ(bytes, expectedFile("-10000"));
    // The six-column total makes line 11 80 characters long.
    EXPECT_NE(bytes.find(testing::totalLine("-10000") + "\r\n"), std::string::npos);
}

TEST_F(ResultFileTest, PermissionsComeFromTheUmask) {
    // The mask belongs to the whole process, so it is put back before the first ASSERT, which
    // could leave the test early.
    mode_t old = ::umask(027);
    ReadStatus status = ReadStatus::ok;
    {
        ResultFile file(status);
        file.close();
    }
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(std::string(ResultFile::fileName).c_str(), &info), 0);
    // 0666 without the bits of 027 is 0640.
    EXPECT_EQ(info.st_mode & 0777, 0640U);
}

// Text goes to the file in whole buffers of 128 bytes; only the close
// writes a shorter rest.
TEST_F(ResultFileTest, WritesWholeBuffers) {
    std::vector<std::string> chunks;
    ReadStatus status = ReadStatus::ok;
    ResultFile file(status, [&chunks](int fd, const char* data, std::size_t size) {
        chunks.emplace_back(data, size);
        return ::write(fd, data, size);
    });
    writeThirtyOneLines(file, 777);
    const std::string expected = expectedFile("  777");
    // Rounded down while the file is open, rounded up after the close. With 300 bytes that would
    // be 2 and then 3 writes; with exactly 256 it is 2 both times, so the close must not add an
    // empty write.
    EXPECT_EQ(chunks.size(), expected.size() / 128);
    file.close();

    ASSERT_EQ(chunks.size(), (expected.size() + 127) / 128);
    std::string joined;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (i + 1 < chunks.size()) {
            EXPECT_EQ(chunks[i].size(), 128U) << "chunk " << i;
        }
        joined += chunks[i];
    }
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(testing::readFile(ResultFile::fileName), expected);
}

TEST_F(ResultFileTest, FailedWriteStopsTheRest) {
    int calls = 0;
    ReadStatus status = ReadStatus::ok;
    ResultFile file(status, [&calls](int fd, const char* data, std::size_t size) -> ssize_t {
        if (++calls == 3) {
            errno = EIO;
            return -1;
        }
        // Short writes are taken up again.
        return ::write(fd, data, size > 50 ? 50 : size);
    });
    writeThirtyOneLines(file, 1);
    file.close();
    EXPECT_EQ(status, ReadStatus::failed);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(file.failureReason(), "Input/output error");
    // The first buffer of 128 bytes goes out as 50, then 50 of the remaining 78, and the third
    // call fails, which leaves exactly 100 bytes.
    EXPECT_EQ(testing::readFile(ResultFile::fileName), expectedFile("    1").substr(0, 100));
}

// Only the break key interrupts a system call here, so an interrupted open
// or write ends the file at once: trying again could wait for ever and
// leave the break key unanswered.
TEST_F(ResultFileTest, InterruptedWriteEndsTheFile) {
    int calls = 0;
    ReadStatus status = ReadStatus::ok;
    ResultFile file(status, [&calls](int fd, const char* data, std::size_t size) -> ssize_t {
        if (++calls == 1) {
            errno = EINTR;
            return -1;
        }
        return ::write(fd, data, size);
    });
    writeThirtyOneLines(file, 1);
    file.close();
    EXPECT_EQ(status, ReadStatus::failed);
    // A second attempt would succeed here, so only the count shows that none was made.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(file.failureReason(), "Interrupted system call");
}

// An empty handler rather than SIG_IGN, since an ignored signal would not interrupt the open.
void ignoreSignal(int) {}

// A FIFO of that name and no reader: the open waits until a signal comes.
TEST_F(ResultFileTest, InterruptedOpenEndsTheFile) {
    ASSERT_EQ(::mkfifo("vysledek.txt", 0600), 0);
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = ignoreSignal;  // no SA_RESTART, as for the break key
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);

    // Signals until the open gives up; after two seconds a reader lets an
    // open that tried again go through, so a failure cannot hang the test.
    std::atomic<bool> opened{false};
    const pthread_t opener = ::pthread_self();
    std::thread interrupter([&opened, opener] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Repeats the signal because one that arrives before the open has begun to wait would
        // interrupt nothing.
        while (!opened && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::pthread_kill(opener, SIGALRM);
        }
        // With O_NONBLOCK a FIFO opens for reading at once, even without a writer. It stays open
        // until the constructor has returned, so that a waiting open can complete.
        int reader = opened ? -1 : ::open("vysledek.txt", O_RDONLY | O_NONBLOCK);
        while (!opened) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (reader >= 0) {
            ::close(reader);
        }
    });
    ReadStatus status = ReadStatus::ok;
    {
        ResultFile file(status);
        opened = true;
        // Joined before the old SIGALRM action returns, as a late signal could then end the
        // process.
        interrupter.join();
        file.close();
        EXPECT_EQ(file.failureReason(), "Interrupted system call");
    }
    ::sigaction(SIGALRM, &previous, nullptr);
    EXPECT_EQ(status, ReadStatus::failed);
}

// One way to make the name unusable: prepare() creates the obstacle in the working directory, and
// reason is the system's text expected in brackets after the notice.
struct BrokenFile {
    const char* what;
    void (*prepare)();
    std::string_view reason;
};

// Root passes permission checks, so the failures come from what the name is.
TEST_F(ResultFileTest, FailureIsReportedAndTheRunGoesOn) {
    const BrokenFile cases[] = {
        {"a directory", [] { std::filesystem::create_directory("vysledek.txt"); }, "Is a directory"},
        {"a full device", [] { std::filesystem::create_symlink("/dev/full", "vysledek.txt"); },
         "No space left on device"},
    };
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        // Clears the previous case's obstacle; for the symbolic link this removes the link, not
        // the device.
        std::filesystem::remove_all("vysledek.txt", ignored);
        c.prepare();

        Dialogue d;
        PrinterChannel printer(d.console.status(), (dir() / "no-printer").string());
        d.terminal.type("A\r");
        d.terminal.type("k");
        d.terminal.type("n\r");

        offerResultFile(d.engine, d.console, 1234);
        // The reason makes the line longer than a row; the console wraps it.
        const std::string line = std::string(fileFailedNotice) + " (" + std::string(c.reason) + ")";
        ASSERT_GT(line.size(), 80U);
        // Under two full rows, so the notice fills rows 2 and 3 and the prompt lands on row 4.
        ASSERT_LT(line.size(), 160U);
        EXPECT_EQ(screenRow(d.console, 2), line.substr(0, 80));
        EXPECT_EQ(screenRow(d.console, 3), line.substr(80));
        EXPECT_EQ(screenRow(d.console, 4), continuePrompt);
        EXPECT_EQ(d.console.cell(1, 4).attribute, blinkingRed);

        offerPrintout(d.engine, d.console, printer, 1234);
        EXPECT_EQ(screenRow(d.console, 5), "");
        EXPECT_EQ(screenRow(d.console, 6), std::string(printOfferPrompt) + "n");
        // The file's failure must not linger as a failed console status, or it would reach beyond
        // its own offer.
        EXPECT_EQ(d.console.takeReadStatus(), ReadStatus::ok);
        EXPECT_EQ(d.terminal.keysLeft(), 0U);
    }
}

}  // namespace
}  // namespace kadlemor
