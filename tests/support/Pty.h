#pragma once

// A program on a pseudo-terminal, for the tests and the benchmark: the pair
// opened, a child started as a session leader with the slave as its
// controlling terminal, the master read and written with deadlines, the
// window resized, the child signalled and waited for with a bound. What the
// users build on it (a fact pipe, a terminal emulator, a scripted dialogue)
// stays theirs.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kadlemor::testing {

using PtyClock = std::chrono::steady_clock;

// How a child ended.
struct ChildExit {
    bool exited = false;      // WIFEXITED
    int code = 0;             // WEXITSTATUS
    int signal = 0;           // WTERMSIG when killed by a signal
    bool coreDumped = false;  // WCOREDUMP when killed by a signal
    rusage usage{};           // of the child, from wait4

    // What a shell reports: the exit code, or 128 + the signal number.
    int shellStatus() const { return exited ? code : 128 + signal; }
    double cpuSeconds() const;
    std::string describe() const;
};

// One look at a child through wait4, EINTR retried.
struct ChildLook {
    std::optional<ChildExit> ended;  // its end, when it has ended (and is reaped)
    int stopSignal = 0;              // the signal that stopped it (a traced child)
    int status = 0;                  // wait4's status word of a stop
    bool gone = false;               // no such child
};
ChildLook lookAtChild(pid_t pid, bool block, int flags = 0);

// The answers a terminal gives to the start-up queries: the cursor position
// report, the device attributes of a VT100 with advanced video, and the
// background colour ("rgb:ffff/ffff/ffff", say) ended by ST.
std::string cursorReport(int row, int column);
inline constexpr std::string_view deviceAttributes = "\x1b[?1;2c";
std::string backgroundReport(std::string_view colour);

// Milliseconds to the deadline, 0 once it has passed, for poll.
int millisecondsLeft(PtyClock::time_point deadline);
// Whether the descriptor has something to read before the deadline.
bool readableWithin(int fd, PtyClock::time_point deadline);

// What a read of the master brought.
struct ReadResult {
    bool any = false;     // some bytes came
    bool hungUp = false;  // no slave is left open (zero bytes or EIO)
};
// Reads a non-blocking descriptor until it has nothing more, at most `most`
// reads (so that a program writing without end cannot keep its reader from
// its deadline), handing each piece on.
ReadResult readAvailable(int fd, const std::function<void(std::string_view)>& piece, int most = INT_MAX);
// Waits until the deadline for the descriptor to be readable, then reads
// once; false when nothing came.
bool readOnceWithin(int fd, std::string& into, PtyClock::time_point deadline);
// Writes all the bytes to a descriptor, blocking or not, waiting for room
// until the deadline; false on an error or at the deadline.
bool writeWithin(int fd, std::string_view bytes, PtyClock::time_point deadline);

struct PtyOptions {
    int columns = 80;
    int rows = 25;
    bool reportSize = true;  // otherwise the terminal tells a size of 0 by 0
    // One slave descriptor held by the parent, to read the settings before
    // and after and to keep the terminal alive; without it the master reads
    // as hung up once the child has closed its last one.
    bool holdSlave = true;
    bool nonBlockingMaster = false;
};

class Pty {
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Opens the pair and sets its size; false with the reason.
    bool open(const PtyOptions& options, std::string& reason);

    // Forks a child that leaves the parent's descriptors of the pair, starts
    // a session of its own and, when `controlling`, opens the slave as its
    // controlling terminal (and as its standard streams when
    // `standardStreams`); then runs `child`, which should not return (an
    // exec, or its own _exit; returning exits with 0). It ends with 126 when
    // the terminal cannot be had. Between fork and `child` only
    // async-signal-safe calls are made. The pid, or -1 with the reason.
    pid_t start(const std::function<void()>& child, std::string& reason, bool controlling = true,
                bool standardStreams = false);

    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& slaveName() const { return slaveName_; }
    pid_t pid() const { return pid_; }

    // The window's new size; the kernel sends SIGWINCH to the foreground group.
    bool resize(int columns, int rows) const;
    // Signals the child while it has not been reaped.
    void signal(int number) const;
    // Closes the master: the terminal is gone (the kernel hangs it up).
    void closeMaster();

    // Whether the child has ended, without reaping it.
    bool childEnded() const;
    // One look at the child (waiting for a change with `block`); once it has
    // ended it is reaped and the pty has no child.
    ChildLook look(bool block, int flags = 0);
    // Reaps the child if it has ended (or waits for it with `block`).
    std::optional<ChildExit> reap(bool block) { return look(block).ended; }
    // Waits for the child's end until the deadline, calling `meanwhile`
    // between looks (it reads the master, say, and returns false to give up
    // at once); nothing when the child has not ended by then.
    std::optional<ChildExit> waitExit(PtyClock::time_point deadline, const std::function<bool()>& meanwhile);
    // Kills an unreaped child and reaps it.
    void kill();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    pid_t pid_ = -1;
};

}  // namespace kadlemor::testing
