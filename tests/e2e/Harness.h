#pragma once

// A program on a pseudo-terminal, its screen read back through libvterm.
//
// The parent holds the master and one slave descriptor (to read the terminal
// settings before and after the run, and to keep the terminal alive); the
// child is a session leader with the slave as its controlling terminal. All
// master output is fed into a VTerm, and the VTerm's own replies (to the
// cursor position report and the device attributes request) are written back
// to the master, so the program's start-up query is answered as a real
// terminal would answer it. libvterm does not answer the background colour
// query; the harness does, in its turn among the replies, where a test names
// the colour.
//
// Columns and rows count from 1 at the top-left corner. Every wait has a
// deadline; none of them asserts on speed. A wait for the screen also ends,
// as a failure, as soon as nothing more can come (the program has ended or
// the terminal is closed, it has sat for half a second in a key wait
// without a deadline with nothing left to read, or it spins without
// writing), so a broken program fails its test at once.

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KADLEMOR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KADLEMOR_UNDER_ASAN 1
#endif
#endif
#include <gtest/gtest.h>

#include "support/Pty.h"

struct VTerm;
struct VTermScreen;

namespace kadlemor::e2e {

using namespace std::chrono_literals;

// Generous: the tests run in parallel, on slow machines and under ASan.
inline constexpr std::chrono::milliseconds defaultTimeout = 10s;

struct SpawnOptions {
    std::string binary;             // empty: the kadlemor under test
    std::vector<std::string> args;  // argv[1...]
    int columns = 80;
    int rows = 25;
    std::string locale = "C.UTF-8";  // LANG and LC_ALL
    bool answerQueries = true;       // whether the VTerm's replies reach the program
    // The answer to the background colour query, sent as ESC ] 11 ; answer
    // ST: by default a dark terminal's, as xterm answers; empty: no answer,
    // as libvterm gives.
    std::string backgroundColour = "rgb:0000/0000/0000";
    // How long the replies take to reach the program (a slow link).
    std::chrono::milliseconds replyDelay{0};
    // Fed to the terminal emulator before the start: what a shell left there.
    std::string screenBefore;
    // Standard input and output from and to these files (relative to the
    // working directory) instead of the terminal.
    std::string standardInput;
    std::string standardOutput;
    // Whether the terminal tells its size (TIOCGWINSZ); otherwise it reports 0 by 0.
    bool reportSize = true;
    // Applied to the terminal's settings before the start (what a shell left).
    std::function<void(termios&)> adjustTermios;
    // Files (name, content) put into the working directory before the start.
    std::vector<std::pair<std::string, std::string>> files;
    // Started with SIGHUP ignored, as nohup starts a program.
    bool ignoreHangup = false;
    // More signals the program inherits as ignored (SIGCHLD, say).
    std::vector<int> ignoredSignals;
    // Signals the program inherits as blocked (a parent's mask).
    std::vector<int> blockedSignals;
    // Resource limits (RLIMIT_FSIZE, RLIMIT_AS, ...) set before the start,
    // soft and hard alike.
    std::vector<std::pair<int, rlim_t>> limits;
    // Started without address space randomisation (as `setarch -R`), so
    // that the stack's start is the same on every run: for a tight stack limit.
    bool fixedAddresses = false;
    // Environment entries "NAME=value" added after the defaults (a later
    // entry wins); "NAME" alone removes the variable (TERM, say).
    std::vector<std::string> environment;
    // Started as a job-control shell starts a job: a stand-in shell is the
    // session leader and waits for the program, which runs in a process
    // group of its own in the foreground. Only so does a stop stop it: the
    // session leader's own group has no shell outside it (it is orphaned),
    // and there the kernel discards SIGTSTP, SIGTTIN and SIGTTOU. Signals
    // then go to the program, not to the stand-in, whose end is the
    // program's.
    bool asJob = false;
};

// How the program ended: its exit code or signal, and its resource use.
using ExitStatus = testing::ChildExit;

// The colour and blink of one screen cell.
struct CellAttributes {
    // -1 for the terminal's default colour, 0-15 in the PC's numbering
    // (9 light blue, 12 light red: the terminal's indexes with red and blue
    // swapped), or 16-255 for the other palette entries.
    int foreground = -1;
    bool backgroundDefault = true;
    int background = -1;  // as the foreground: -1 default, 0 black, ...
    bool blink = false;
    std::string text;  // the glyph as UTF-8; a blank for an empty cell
};

struct Cursor {
    int column = 1;
    int row = 1;
};

class PtySession {
public:
    explicit PtySession(SpawnOptions options = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Writes the bytes to the master, reading the program's output meanwhile
    // so neither side's buffer fills.
    void type(std::string_view bytes);
    // Writes the bytes to the master and reads nothing: a terminal that has
    // stopped reading, whose output queue fills.
    void typeUnread(std::string_view bytes);
    // Reads output for this long (e.g. to let an Esc stand alone).
    void pause(std::chrono::milliseconds duration);
    // Reads output until the predicate holds. A failure, with the reason and
    // the screen, when the deadline passes or, at once, when the program has
    // ended, the terminal is closed or the program waits for a key, and the
    // predicate still does not hold.
    ::testing::AssertionResult waitFor(const std::function<bool()>& done,
                                       std::chrono::milliseconds timeout = defaultTimeout);
    // Reads output until the text (UTF-8) is on the screen.
    ::testing::AssertionResult waitForText(std::string_view text,
                                           std::chrono::milliseconds timeout = defaultTimeout);
    // Reads output until no byte came for `quiet`.
    void settle(std::chrono::milliseconds quiet = 300ms);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // One row, UTF-8, trailing blanks removed.
    std::string row(int n) const;
    // All rows, joined with '\n'.
    std::string screenText() const;
    // For failure messages: the cursor and the rows, numbered.
    std::string screenDump() const;
    // The first row (from the top) that contains the text, or 0.
    int findRow(std::string_view text) const;
    CellAttributes cell(int column, int row) const;
    Cursor cursor() const;
    // Every byte the program wrote to the terminal so far.
    const std::string& output() const { return output_; }
    // Feeds bytes to the terminal emulator as if a program after this one
    // wrote them: to see the state the program left the terminal in.
    void writeLocally(std::string_view bytes);

    // Waits for the child's end; after it the master is drained into the
    // VTerm. Nothing, at once, when it sits in a key wait with nothing to read.
    std::optional<ExitStatus> waitExit(std::chrono::milliseconds timeout = defaultTimeout);
    // The same without reading the master meanwhile, so a program stuck on
    // the full output queue stays stuck; drained only after the end.
    std::optional<ExitStatus> waitExitUnread(std::chrono::milliseconds timeout);
    // Signals the program (the job, for one started as a job).
    void sendSignal(int signal);
    // Stops the terminal's output (as XOFF does), so every write to it waits.
    void stopOutput();
    // Writes NUL bytes (which show nothing) to the terminal's output from the
    // test's own side until the queue takes no more, to the last byte: the
    // slack the kernel keeps for small writes is used up as well. The
    // program is stopped meanwhile and continued after.
    void fillOutputQueue();
    // Closes the master: the terminal is gone (the kernel hangs it up).
    void closeMaster();
    // The window changes its size: the terminal emulator takes the new size
    // and the kernel sends SIGWINCH to the program.
    void resize(int columns, int rows);

    // The child: the program, or the stand-in shell of a job.
    pid_t pid() const { return pid_; }
    // The program itself (the job, for one started as a job).
    pid_t programPid() const { return jobPid_ > 0 ? jobPid_ : pid_; }
    // Whether the program is stopped by job control now (from /proc).
    bool programStopped() const;
    // Puts these settings on the terminal, as a shell does for itself while
    // its job is stopped; false where they cannot be set.
    bool setTermios(const termios& settings);
    // The test's own fresh working directory; removed at the end.
    const std::string& workDir() const { return workDir_; }
    const termios& termiosAtStart() const { return termiosAtStart_; }
    // The slave's settings now (false where the terminal is hung up).
    bool currentTermios(termios& out) const;
    // Empty when the slave's settings equal those before the start; otherwise
    // which fields differ.
    std::string termiosDifference() const;
    // The bytes typed that no program has read: what the shell would read
    // next. They are taken out of the terminal's input to tell.
    std::string takeUnreadInput();

private:
    // Reads what is there (waiting at most `wait`) and feeds it to the VTerm.
    // False when nothing came.
    bool pump(std::chrono::milliseconds wait);
    // Whether the child has ended; on the first sight of its end, what it
    // wrote before is read in.
    bool ended();
    // The program sits in a key wait without a deadline, with no byte for it
    // in the terminal and no signal pending: only the test can go on.
    bool waitsForKey() const;
    // What a wait has seen of the program so far.
    struct Watch {
        bool waiting = false;
        std::chrono::steady_clock::time_point since{};
        std::chrono::steady_clock::time_point windowStart{};
        long long cpuAtStart = -1;
        std::size_t outputAtStart = 0;
    };
    // Whether waitsForKey has held for half a second, seen again and again,
    // or the program has used a second of processor time in a second
    // without writing a byte.
    bool stuck(Watch& watch) const;
    void feed(const char* bytes, std::size_t length);
    void writeAll(std::string_view bytes);
    void flushReplies();
    static void onVTermOutput(const char* bytes, std::size_t length, void* user);
    static int onUnknownOsc(const char* command, std::size_t length, void* user);

    void deliverDueReplies();
    void readLastOutput();

    int columns_;
    int rows_;
    bool answerQueries_;
    std::string backgroundColour_;
    std::chrono::milliseconds replyDelay_;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> delayedReplies_;
    testing::Pty pty_;
    pid_t pid_ = -1;  // the child, kept after its end
    pid_t jobPid_ = -1;  // the program under the stand-in shell
    std::optional<ExitStatus> exit_;
    termios termiosAtStart_{};
    std::string workDir_;
    std::string output_;
    std::string replies_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
};

// Runs the binary with no controlling terminal: a new session, standard
// input from the null device, standard output and error to pipes.
struct DetachedRun {
    ExitStatus status;
    std::string standardOutput;
    std::string standardError;
    bool finished = false;  // false when it had to be killed at the deadline
};
DetachedRun runWithoutTerminal(const std::string& binary = {},
                               const std::vector<std::string>& args = {},
                               std::chrono::milliseconds timeout = defaultTimeout);

// The kadlemor binary under test.
std::string kadlemorBinary();

// Whether a child can be started without address space randomisation
// (a container's system call filter may forbid it).
bool fixedAddressesPossible();

// Built with AddressSanitizer (the program with it): far more address space
// and stack than a plain build.
inline bool underAddressSanitizer() {
#ifdef KADLEMOR_UNDER_ASAN
    return true;
#else
    return false;
#endif
}

// A whole file's bytes; empty where it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace kadlemor::e2e
