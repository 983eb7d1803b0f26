// kadlemor_bench: runs the whole scripted dialogue of kadlemor on an 80x25
// pseudo-terminal, beside the floor (the same dialogue made with the least
// work, see floor_generator.cpp), /bin/true and `dialog --yesno` in the same
// rounds, and reports start-up time, CPU time, peak memory, write calls,
// bytes written to the terminal (against the least a terminal needs for the
// same screens) and, with --valgrind, callgrind's instruction count of each
// whole run.
//
// The driver plays the terminal: it answers the cursor position report
// (ESC [ 6 n) from its own idea of the cursor and the device attributes
// request (ESC [ c) as a VT100 with advanced video does, and types each
// answer only once its prompt is on the screen.
//
// Usage: kadlemor_bench PROGRAM [--floor FLOOR] [--rounds N] [--valgrind] [--dump FILE]
//        kadlemor_bench PROGRAM --record FILE
//
// --dump writes the bytes of one kadlemor run to FILE. --record runs the
// dialogue once under strace and leaves its recording in FILE, which
// kadlemor_floor turns into the floor's source.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/Sgr.h"

namespace {

using kadlemor::testing::SgrAttributes;

// The size given to the pseudo-terminal with TIOCSWINSZ and the bounds of the driver's own cursor
// model, so the program's idea of the screen and the positions reported back to it agree.
constexpr int columns = 80;
constexpr int rows = 25;

// CLOCK_MONOTONIC does not jump when the wall clock is set, so differences between two calls are
// true durations. 2 s and 500000 ns give 2000.5.
double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "kadlemor_bench: %s\n", what.c_str());
    std::exit(2);
}

// The number behind "name:" in a live process's /proc file; `missing`
// where the line cannot be read.
long procNumber(pid_t pid, const char* file, std::string_view name, long missing) {
    // A process that is gone leaves the stream failed, so the loop never runs and the caller gets
    // `missing`.
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        // The colon must follow the name directly, so a longer field that merely begins with the
        // name does not match; the size test comes first so that line[name.size()] exists. For
        // "VmHWM:   1234 kB" the number is parsed from after the colon, strtol skips the blanks
        // and stops at " kB", giving 1234.
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':') {
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
        }
    }
    return missing;
}

// The number of write calls a live process has made; -1 where unknown.
long writeCalls(pid_t pid) { return procNumber(pid, "io", "syscw", -1); }

// Resident KiB per mapped file (or [heap], [stack], anonymous) of a live
// process, largest first.
std::string residentByMapping(pid_t pid) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::vector<std::pair<std::string, long>> sizes;
    std::string line;
    std::string name;
    while (std::getline(smaps, line)) {
        // A mapping's header starts with its address range in lowercase hex and has a '-' before
        // the first ':', which belongs to the device number. Field lines such as "Rss:" start with
        // a capital, so they cannot be taken for a header.
        if (!line.empty() && ((line[0] >= '0' && line[0] <= '9') || (line[0] >= 'a' && line[0] <= 'f')) &&
            line.find(':') > line.find('-')) {
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode;
            fields >> range >> perms >> offset >> device >> inode;
            // An anonymous mapping has nothing after the inode, so the getline below fails and
            // leaves `name` as it was. Without the clear it would keep the previous mapping's
            // name. Reading the rest of the line, not one more field, keeps paths with blanks
            // whole.
            name.clear();
            std::getline(fields >> std::ws, name);
            if (name.empty()) {
                name = "[anonymous]";
            }
            // The permissions are part of the key, so the code and the writable data of one
            // library are listed apart, while ranges with the same file and permissions are summed
            // into one entry.
            name += " " + perms;
        } else if (line.rfind("Rss:", 0) == 0) {
            long kib = std::strtol(line.c_str() + 4, nullptr, 10);
            auto it = std::find_if(sizes.begin(), sizes.end(), [&](const auto& e) { return e.first == name; });
            if (it == sizes.end()) {
                sizes.emplace_back(name, kib);
            } else {
                it->second += kib;
            }
        }
    }
    std::sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    for (const auto& [mapping, kib] : sizes) {
        if (kib > 0) {
            text += "  " + std::to_string(kib) + " KiB  " + mapping + "\n";
        }
    }
    return text;
}

// VmHWM of a live process, in KiB; 0 where it cannot be read.
long peakResidentKiB(pid_t pid) { return procNumber(pid, "status", "VmHWM", 0); }

// ---------------------------------------------------------------------------
// The least output a terminal needs for the screens kadlemor draws: every
// glyph in UTF-8, every CR, LF and BS, the clear, one shortest SGR before a
// glyph whose colour or blink differs from the last one sent, and the
// sequences the terminal protocol requires once (queries, autowrap, cursor,
// the closing reset). Redundant or long SGR sequences are what it leaves out.

// Before the first SGR the terminal's colour is unknown: a foreground no
// sequence leaves.
constexpr SgrAttributes nothingSent{-2, false};

// Both changes go into one sequence, as the terminal accepts several parameters at once. A new
// colour with blink switched on costs 3 + 3 + 1 = 7 bytes, as in ESC [ 5 ; 3 1 m; blink off alone
// costs 3 + 2 + 0 = 5. A difference in colour or blink counts at least one parameter, so the
// subtraction at the end cannot wrap below zero.
std::size_t sgrLength(const SgrAttributes& from, const SgrAttributes& to) {
    if (from == to) {
        return 0;
    }
    std::size_t parameters = 0;
    std::size_t digits = 0;
    if (from.foreground != to.foreground) {
        ++parameters;
        digits += 2;  // 30-37, 90-97 or 39
    }
    if (from.blink != to.blink) {
        ++parameters;
        digits += to.blink ? 1 : 2;  // 5 or 25
    }
    return 3 + digits + (parameters - 1);  // ESC [ ... m with ';' between
}

// Each byte of the output falls in exactly one of glyphBytes, controls, sgrSent and
// otherSequences, so these four add up to total. sgrNeeded is not part of that sum: it is the
// computed price of the same colours sent as briefly as possible.
struct ByteCount {
    std::size_t total = 0;
    std::size_t glyphBytes = 0;
    std::size_t glyphs = 0;
    std::size_t controls = 0;  // CR, LF, BS
    std::size_t sgrSent = 0;
    std::size_t sgrSequences = 0;
    std::size_t sgrNeeded = 0;
    std::size_t colourChanges = 0;
    std::size_t otherSequences = 0;  // clear, queries, modes: needed as sent

    // The total with the SGR bytes really sent exchanged for those needed. 1000 bytes with 200 of
    // SGR sent and 120 needed give a minimum of 920.
    std::size_t minimum() const { return glyphBytes + controls + sgrNeeded + otherSequences; }
};

// Walks the output once with two sets of attributes: `current` follows each SGR as it arrives,
// `sent` is what an ideal sender would have told the terminal so far. They are compared only when
// a glyph is drawn, so several SGRs in a row cost one sequence, and a colour that no glyph uses
// costs nothing.
ByteCount countBytes(std::string_view out) {
    ByteCount c;
    c.total = out.size();
    SgrAttributes current;
    SgrAttributes sent = nothingSent;
    std::size_t i = 0;
    while (i < out.size()) {
        auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B && i + 1 < out.size() && out[i + 1] == '[') {
            std::size_t j = i + 2;
            // A control sequence ends at its first byte from 0x40 to 0x7E; digits and ';' lie
            // below that range and are passed over.
            while (j < out.size() && !(out[j] >= 0x40 && out[j] <= 0x7E)) {
                ++j;
            }
            // The output ended inside a sequence. The rest is counted as it stands, which keeps
            // the sum of the parts equal to total.
            if (j >= out.size()) {
                c.otherSequences += out.size() - i;
                break;
            }
            std::string_view params = out.substr(i + 2, j - i - 2);
            // From ESC up to and including the final byte. ESC [ 1 ; 3 1 m at i = 0 has its 'm' at
            // j = 6, so the length is 7 and the parameters are the 4 bytes "1;31".
            std::size_t length = j + 1 - i;
            if (out[j] == 'm') {
                c.sgrSent += length;
                ++c.sgrSequences;
                for (int n : kadlemor::testing::sgrParameters(params)) {
                    kadlemor::testing::applySgr(n, current);
                }
            } else {
                c.otherSequences += length;
            }
            i = j + 1;
            continue;
        }
        if (b == 0x1B) {
            // An escape without '[' is taken as a pair of bytes; the min covers an ESC that is the
            // very last byte.
            c.otherSequences += std::min<std::size_t>(2, out.size() - i);
            i += 2;
            continue;
        }
        if (b < 0x20 || b == 0x7F) {
            ++c.controls;
            ++i;
            continue;
        }
        // The lead byte tells the length of a UTF-8 character: 0x41 is 1 byte, 0xC3 starts 2, 0xE2
        // starts 3. The min on the next line keeps a character cut off at the end from being
        // counted past the output.
        std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        length = std::min(length, out.size() - i);
        if (!(current == sent)) {
            c.sgrNeeded += sgrLength(sent, current);
            ++c.colourChanges;
            sent = current;
        }
        c.glyphBytes += length;
        ++c.glyphs;
        i += length;
    }
    // The shell gets its own colours back: one reset where any were changed.
    if (sent != nothingSent && sent != SgrAttributes{}) {
        // ESC [ m without parameters, three bytes, resets colour and blink together.
        c.sgrNeeded += 3;
    }
    return c;
}

// ---------------------------------------------------------------------------
// One program on its own pseudo-terminal.

struct Step {
    std::string prompt;  // typed once this has appeared since the last step
    std::string keys;
};

// Owns the master side of the pseudo-terminal and the child process, hence no copies. The
// constructor starts the program; the caller then alternates waitFor and type, and ends with
// finish. endTime, cpuMs and exitStatus mean something only after the child has been reaped, and
// exitPeakKiB and exitMappings are filled for traced runs alone.
class Session {
public:
    // argv needs at least the program's path, since args[0] is what execve runs; there is no
    // search through PATH. The pointer list is built before the fork, so the child has only system
    // calls left to make and adds little to the measured start-up.
    Session(const std::vector<std::string>& argv, bool traced) : traced_(traced) {
        // O_NOCTTY keeps the terminal from becoming the driver's own controlling terminal. grantpt
        // and unlockpt have to succeed before the slave side can be opened.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            fail("no pseudo-terminal");
        }
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        // Set before the fork, so the program finds 80x25 the first time it asks.
        ioctl(master_, TIOCSWINSZ, &size);
        std::string slaveName = ptsname(master_);

        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        // A fixed environment makes the runs independent of the caller's locale and terminal type.
        // The arrays are writable because execve takes pointers to non-const char.
        static char path[] = "PATH=/usr/local/bin:/usr/bin:/bin";
        static char term[] = "TERM=xterm";
        static char lang[] = "LANG=C.UTF-8";
        static char lcAll[] = "LC_ALL=C.UTF-8";
        static char home[] = "HOME=/tmp";
        char* env[] = {path, term, lang, lcAll, home, nullptr};

        // Taken before the fork, so the cost of fork, execve and loading is part of the start-up
        // time for each program alike.
        start_ = nowMs();
        pid_ = fork();
        if (pid_ < 0) {
            fail("fork failed");
        }
        if (pid_ == 0) {
            // Only a session leader without a controlling terminal can acquire one, so setsid has
            // to come before TIOCSCTTY. The controlling terminal is what makes /dev/tty in the
            // child lead to this pseudo-terminal.
            setsid();
            int slave = open(slaveName.c_str(), O_RDWR);
            if (slave < 0) {
                // _exit rather than exit, so the child neither flushes its copy of the driver's
                // stdio buffers nor runs its exit handlers.
                _exit(126);
            }
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            // If open returned 0, 1 or 2, the slave is itself one of the standard streams and has
            // to stay open.
            if (slave > 2) {
                close(slave);
            }
            // A master descriptor kept in the program would hold the terminal open after the
            // driver closes its own, and the hang-up would not come.
            close(master_);
            if (traced) {
                // With this set, a successful execve stops the child with SIGTRAP; reap waits for
                // that first stop to set its options.
                ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            }
            execve(args[0], args.data(), env);
            _exit(127);
        }
        // Non-blocking, so readAvailable can read until the queue is empty and then return instead
        // of hanging in read.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }

    ~Session() {
        // Once reaped, the pid may belong to another process, so the signal is sent only while the
        // child is still ours. The waitpid after it leaves no zombie behind.
        if (!exited_) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        close(master_);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    pid_t pid() const { return pid_; }
    double start() const { return start_; }
    const std::string& output() const { return output_; }

    // Reads and answers until `done` or the deadline; false on timeout.
    // `done` is looked at after every read, and at least every `stepMs`.
    bool pumpUntil(const std::function<bool()>& done, double timeoutMs, int stepMs = 1000) {
        // `done` is tested before the first poll, so text that has already arrived is found
        // without waiting. The tests may change state, as the one in waitFor does, so a test that
        // came out true is not repeated.
        double deadline = nowMs() + timeoutMs;
        while (!done()) {
            double left = deadline - nowMs();
            if (left <= 0) {
                return false;
            }
            // After the hang-up poll would return at once each time, so the loop stops polling and
            // waits for the child's end instead. `done` is asked once more because reaping sets
            // exited_ and may append the last output.
            if (hungUp_) {
                reap(true);
                return done();
            }
            // A traced child stops without a sign on the terminal: look often.
            int wait = std::min(traced_ ? 5 : stepMs, static_cast<int>(left) + 1);
            // The wait computed above is rounded up by 1 ms: with 0.4 ms left the cast gives 0,
            // and a poll of 0 ms would spin until the deadline.
            pollfd p{master_, POLLIN, 0};
            int n = poll(&p, 1, wait);
            // A hang-up also makes poll return 1; the read that follows then fails with EIO and
            // sets hungUp_.
            if (n > 0) {
                readAvailable();
            }
            if (traced_) {
                // Does not block. It lets a stopped child run on; without it a traced program
                // would stay at its execve stop and write nothing.
                reap(false);
            }
        }
        return true;
    }

    bool waitFor(std::string_view text, double timeoutMs) {
        bool ok = pumpUntil(
            [&] {
                // The search looks at raw bytes, so a prompt has to arrive without escape
                // sequences inside it. Moving searchFrom_ past the match makes each prompt count
                // once: the 15 bytes of "Zadej typ CPU: " found at 100 put the next search at 115.
                std::size_t at = output_.find(text, searchFrom_);
                if (at == std::string::npos) {
                    return false;
                }
                searchFrom_ = at + text.size();
                return true;
            },
            timeoutMs);
        return ok;
    }

    // Waits until nothing has come for `quietMs`.
    void settle(double quietMs) {
        // The quiet time runs from this call if nothing arrives at all. The check is repeated
        // every 2 ms, and after 5 s the wait is given up even if output keeps coming.
        double last = nowMs();
        std::size_t seen = output_.size();
        pumpUntil(
            [&] {
                if (output_.size() != seen) {
                    seen = output_.size();
                    last = nowMs();
                }
                return nowMs() - last >= quietMs;
            },
            5000, 2);
    }

    void type(std::string_view keys) { writeAll(keys); }

    // Reads until the program has ended and been reaped.
    bool finish(double timeoutMs) {
        bool ok = pumpUntil([&] { return exited_; }, timeoutMs);
        if (!exited_) {
            reap(true);
        }
        return ok;
    }

    double endTime() const { return end_; }
    // User plus system time from the rusage that wait4 filled in at the child's end, which also
    // covers children the program itself waited for.
    double cpuMs() const {
        auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
        return ms(usage_.ru_utime) + ms(usage_.ru_stime);
    }
    long exitPeakKiB() const { return exitPeakKiB_; }
    const std::string& exitMappings() const { return exitMappings_; }
    int exitStatus() const { return status_; }

private:
    // Empties the master's queue and looks for queries after each chunk, so a program that is
    // blocked on an answer gets it before the next prompt is waited for. The loop ends on EAGAIN,
    // the normal case, or on a hang-up.
    void readAvailable() {
        char buffer[8192];
        for (;;) {
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) {
                output_.append(buffer, static_cast<std::size_t>(n));
                answerQueries();
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n == 0 || (n < 0 && errno == EIO)) {
                hungUp_ = true;  // every slave descriptor is closed
            }
            return;
        }
    }

    // Goes on from scanned_, so no query is answered twice. A sequence cut off by the end of a
    // chunk leaves scanned_ at its ESC: after "ESC [ 6" nothing is done, and when the "n" comes
    // the whole sequence is read again and answered. The cursor model follows only what is handled
    // here: H, CR, LF, BS and glyphs.
    void answerQueries() {
        std::size_t i = scanned_;
        while (i < output_.size()) {
            auto b = static_cast<unsigned char>(output_[i]);
            if (b == 0x1B) {
                // Wait for the whole sequence before acting on it.
                std::size_t j = i + 1;
                if (j >= output_.size()) {
                    break;
                }
                if (output_[j] != '[') {
                    i = j + 1;
                    continue;
                }
                ++j;
                while (j < output_.size() && !(output_[j] >= 0x40 && output_[j] <= 0x7E)) {
                    ++j;
                }
                if (j >= output_.size()) {
                    break;
                }
                std::string_view params(output_.data() + i + 2, j - i - 2);
                char final = output_[j];
                if (final == 'n' && params == "6") {
                    // Row and column count from 1. After ESC [ H and 15 one-column glyphs the
                    // answer is ESC [ 1 ; 16 R.
                    writeAll("\x1b[" + std::to_string(row_) + ";" + std::to_string(column_) + "R");
                } else if (final == 'c' && (params.empty() || params == "0")) {
                    writeAll("\x1b[?1;2c");
                } else if (final == 'H') {
                    // Missing or zero parameters mean 1, which the max supplies. "5;10" gives row
                    // 5, column 10; "5" gives row 5, column 1; an empty list is the home position.
                    row_ = 1;
                    column_ = 1;
                    if (!params.empty()) {
                        row_ = std::max(1, std::atoi(std::string(params).c_str()));
                        std::size_t semi = params.find(';');
                        if (semi != std::string_view::npos) {
                            column_ = std::max(1, std::atoi(std::string(params.substr(semi + 1)).c_str()));
                        }
                    }
                }
                i = j + 1;
                continue;
            }
            if (b == '\r') {
                column_ = 1;
            } else if (b == '\n') {
                // On the last row a line feed scrolls the screen and the cursor stays on that row.
                // The column is left alone; only CR brings it back to 1.
                row_ = std::min(rows, row_ + 1);
            } else if (b == '\b') {
                column_ = std::max(1, column_ - 1);
            } else if (b >= 0x20 && (b < 0x80 || b >= 0xC0)) {
                // Bytes from 0x80 to 0xBF are the later bytes of a UTF-8 character and are left
                // out by the condition above, so a glyph of three bytes moves the cursor one
                // column.
                column_ = std::min(columns, column_ + 1);  // autowrap is off
            }
            ++i;
        }
        scanned_ = i;
    }

    // A write may take only part of the bytes, so the rest is sent in turn. EAGAIN is retried
    // because the master is non-blocking. Other errors end the call quietly; the caller notices
    // when the next prompt does not come.
    void writeAll(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = write(master_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    continue;
                }
                return;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Collects the child's end; a traced child is let on at each stop, and
    // its VmHWM is read at the stop just before it exits.
    void reap(bool block) {
        // One blocking call passes through each stop of a traced child up to its end; a
        // non-blocking one returns as soon as there is nothing new to report.
        while (!exited_) {
            int status = 0;
            rusage usage{};
            pid_t r = wait4(pid_, &status, block ? __WALL : (WNOHANG | __WALL), &usage);
            if (r == 0) {
                return;
            }
            if (r < 0) {
                if (errno == EINTR) {
                    continue;
                }
                exited_ = true;
                return;
            }
            if (WIFSTOPPED(status)) {
                int signal = WSTOPSIG(status);
                // For ptrace event stops the kernel puts the event number above the low 16 bits of
                // the status; for ordinary stops it is 0.
                int event = status >> 16;
                int pass = 0;
                // The first plain SIGTRAP is the stop after execve. Only from here on can the
                // options be set: PTRACE_O_TRACEEXIT asks for a stop before the exit,
                // PTRACE_O_EXITKILL ends the child if the driver dies.
                if (signal == SIGTRAP && event == 0 && !execSeen_) {
                    execSeen_ = true;
                    ptrace(PTRACE_SETOPTIONS, pid_, nullptr, reinterpret_cast<void*>(static_cast<std::intptr_t>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL)));
                } else if (signal == SIGTRAP && event == PTRACE_EVENT_EXIT) {
                    // At this stop the address space still exists, so status and smaps can be
                    // read; once the child has exited those figures are gone.
                    exitPeakKiB_ = peakResidentKiB(pid_);
                    exitMappings_ = residentByMapping(pid_);
                } else if (signal != SIGTRAP) {
                    // A signal meant for the program is handed on when it continues. The SIGTRAPs
                    // of tracing are swallowed, as they would otherwise kill it.
                    pass = signal;
                }
                ptrace(PTRACE_CONT, pid_, nullptr, reinterpret_cast<void*>(static_cast<std::intptr_t>(pass)));
                continue;
            }
            // Stamped before the remaining output is read, so the driver's own work is not counted
            // in the program's run time.
            end_ = nowMs();
            usage_ = usage;
            status_ = status;
            exited_ = true;
            // Whatever the program wrote last is still in the master's queue.
            readAvailable();
        }
    }

    bool traced_;
    int master_ = -1;
    pid_t pid_ = -1;
    double start_ = 0;
    double end_ = 0;
    std::string output_;
    // searchFrom_ and scanned_ are both positions in output_, which only grows, so they stay
    // valid. They move independently: one follows matched prompts, the other the cursor model and
    // the queries.
    std::size_t searchFrom_ = 0;
    std::size_t scanned_ = 0;
    // Until the program positions the cursor itself, it is taken to stand at the start of the last
    // row.
    int row_ = rows;
    int column_ = 1;
    bool hungUp_ = false;
    bool exited_ = false;
    bool execSeen_ = false;
    rusage usage_{};
    int status_ = 0;
    long exitPeakKiB_ = 0;
    std::string exitMappings_;
};

// ---------------------------------------------------------------------------
// The three programs.

const char* const introPrompt = "Stisknete libovolnou klavesu pro zacatek testu...\r\n";
// Besides being steps of the dialogue, the intro and closing prompts mark the points where
// runDialogue takes its measurements.
const char* const closingPrompt = "Program muzete ukoncit stiskem libovolne klavesy...\r\n";

// The 25 answers, question 6 included (answer 2 at question 5), then both
// offers declined.
const std::vector<Step>& dialogue() {
    // The steps are matched strictly in this order. The first and last prompt take any key and get
    // a single space; the others read a line, so their keys end in CR.
    static const std::vector<Step> steps = {
        {introPrompt, " "},
        {"Zadej typ CPU: ", "10\r"},
        {"Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecnou): ", "400\r"},
        {"Zadej velikost cache: ", "4\r"},
        {"Zadej velikost pameti RAM v MB: ", "128\r"},
        {"Zadej typ mechaniky na CD/DVD: ", "2\r"},
        {"Zadej kolika rychlostni CD-ROM mas: ", "32\r"},
        {"Zadej typ zvukove karty: ", "3\r"},
        {"Mas mikrofon (A/N): ", "a\r"},
        {"Zadej pouziti kompu: ", "1\r"},
        {"Zadej velikost pameti graficke karty v MB (pro 512 KB - 0.5...): ", "8\r"},
        {"Zadej typ nestandartni mechaniky: ", "2\r"},
        {"Zadej typ tiskarny: ", "3\r"},
        {"Mas scaner (A/N): ", "n\r"},
        {"Zadej typ monitoru: ", "6\r"},
        {"Zadej kolik palcu ma tvuj monitor: ", "3\r"},
        {"Zadej typ joysticku: ", "2\r"},
        {"Zadej typ repro: ", "4\r"},
        {"Zadej typ klavesnice: ", "2\r"},
        {"Zadej typ mysi: ", "3\r"},
        {"Zadej typ pripojeni k Internetu: ", "2\r"},
        {"Zadej typ propojeni s okolnimi pocitaci: ", "1\r"},
        {"Zadej typ 3d akceleratoru: ", "3\r"},
        {"Zadej vztah mezi TV a kompem: ", "1\r"},
        {"Zadej velikost HDD: ", "5\r"},
        {"Zadej nejlepe vyhovujici kombinaci OS: ", "7\r"},
        {"Prejete si zapsat vysledek testu do souboru? (A/N): ", "n\r"},
        {"Prejete si vysledek testu vytisknout? (A/N): ", "n\r"},
        {closingPrompt, " "},
    };
    return steps;
}

// A runner fills only what it can measure, and the rest keeps its default. runDialog, for example,
// leaves writes at -1 and mappings empty, and its startupMs is the time until the text of its box
// has appeared.
struct Run {
    double startupMs = 0;  // start to the intro drawn (dialogue runs), or the whole run
    double wholeMs = 0;
    double cpuMs = 0;
    long peakKiB = 0;       // VmHWM at the stop before exit (traced runs)
    long promptPeakKiB = 0; // dialogue runs: VmHWM at the closing prompt
    long writes = -1;       // dialogue runs: write calls up to the closing prompt
    std::string mappings;   // dialogue runs: resident memory by mapping there
    std::string output;
    int status = 0;
};

void tail(const std::string& output) {
    // The last 400 bytes: 1000 bytes of output start at 600. The test avoids an unsigned
    // subtraction going below zero for shorter output.
    std::string last = output.substr(output.size() > 400 ? output.size() - 400 : 0);
    std::fprintf(stderr, "--- last output ---\n%s\n-------------------\n", last.c_str());
}

// The scripted dialogue; kadlemor and the floor both make it.
Run runDialogue(const char* name, const std::vector<std::string>& argv, bool traced, double timeoutMs) {
    // Any deviation from the script ends the whole benchmark through fail, so the figures of a Run
    // that is returned belong to a complete dialogue with exit status 0.
    Session s(argv, traced);
    Run run;
    for (const Step& step : dialogue()) {
        if (!s.waitFor(step.prompt, timeoutMs)) {
            tail(s.output());
            fail(std::string(name) + " did not show \"" + step.prompt + "\"");
        }
        if (step.prompt == introPrompt) {
            run.startupMs = nowMs() - s.start();
        }
        if (step.prompt == closingPrompt) {
            // Read before the closing key is typed: the program is still waiting for it, so its
            // /proc files exist. After the key it may be gone at any moment.
            run.promptPeakKiB = peakResidentKiB(s.pid());
            run.writes = writeCalls(s.pid());
            run.mappings = residentByMapping(s.pid());
        }
        s.type(step.keys);
    }
    if (!s.finish(timeoutMs)) {
        fail(std::string(name) + " did not end after the closing key");
    }
    run.wholeMs = s.endTime() - s.start();
    run.cpuMs = s.cpuMs();
    run.peakKiB = s.exitPeakKiB();
    run.output = s.output();
    run.status = s.exitStatus();
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
        tail(run.output);
        fail(std::string(name) + " did not end with status 0");
    }
    return run;
}

// This wrapper and the next three runners share one signature, so that instructions() can take any
// of them as its `runner`.
Run runKadlemor(const std::vector<std::string>& argv, bool traced, double timeoutMs) {
    return runDialogue("kadlemor", argv, traced, timeoutMs);
}

Run runFloor(const std::vector<std::string>& argv, bool traced, double timeoutMs) {
    return runDialogue("the floor", argv, traced, timeoutMs);
}

Run runTrue(const std::vector<std::string>& argv, bool traced, double timeoutMs) {
    Session s(argv, traced);
    if (!s.finish(timeoutMs)) {
        fail("/bin/true did not end");
    }
    Run run;
    run.wholeMs = s.endTime() - s.start();
    // There is no prompt to wait for, so the whole run stands for the start-up time. The mappings
    // come from the stop before exit, which only a traced run has.
    run.startupMs = run.wholeMs;
    run.mappings = s.exitMappings();
    run.cpuMs = s.cpuMs();
    run.peakKiB = s.exitPeakKiB();
    run.output = s.output();
    return run;
}

Run runDialog(const std::vector<std::string>& argv, bool traced, double timeoutMs) {
    Session s(argv, traced);
    if (!s.waitFor("Pokracovat?", timeoutMs)) {
        tail(s.output());
        fail("dialog did not draw its box");
    }
    Run run;
    run.startupMs = nowMs() - s.start();
    // The text may arrive before the rest of the box, so the key waits for a pause in the output.
    // Traced runs and those under valgrind, known by their long timeout, get 200 ms instead of 30.
    // The pause is part of wholeMs, but the waiting program uses no CPU time for it.
    s.settle(traced || timeoutMs > 20000 ? 200 : 30);
    s.type("\r");  // Yes
    if (!s.finish(timeoutMs)) {
        fail("dialog did not end");
    }
    run.wholeMs = s.endTime() - s.start();
    run.cpuMs = s.cpuMs();
    run.peakKiB = s.exitPeakKiB();
    run.output = s.output();
    return run;
}

// callgrind's "Collected" count of one whole run.
long long instructions(const std::vector<std::string>& argv,
                       Run (*runner)(const std::vector<std::string>&, bool, double)) {
    // mkstemp replaces the X's with a unique name and creates the file. Only the name is needed,
    // since valgrind opens the file itself. The log has to go to a file because the program's
    // stderr is the pseudo-terminal, where valgrind's lines would mix with the dialogue.
    char logName[] = "/tmp/kadlemor-bench-callgrind-XXXXXX";
    int fd = mkstemp(logName);
    if (fd < 0) {
        fail("no temporary file for valgrind");
    }
    close(fd);
    std::vector<std::string> wrapped = {"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                        std::string("--log-file=") + logName};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    // The runner plays its usual script against the wrapped command; its timings are dropped, and
    // the limit is 120 s because callgrind slows the program down a great deal.
    runner(wrapped, false, 120000);
    std::ifstream log(logName);
    std::string line;
    long long count = -1;
    while (std::getline(log, line)) {
        std::size_t at = line.find("Collected :");
        if (at != std::string::npos) {
            // 11 is the length of "Collected :", so atoll starts at the blanks before the number.
            // If no such line is found, the count stays -1.
            count = std::atoll(line.c_str() + at + 11);
        }
    }
    unlink(logName);
    return count;
}

// Takes its own copy to sort, so the caller's values keep their round order. {3, 1, 2} gives 2,
// {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, and no values give 0.
double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Searches the same directories in the same order as the PATH given to the children; an empty
// result means not found.
std::string which(const std::string& name) {
    for (const char* dir : {"/usr/local/bin/", "/usr/bin/", "/bin/"}) {
        std::string path = dir + name;
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return {};
}

// A path made absolute before the driver moves to its scratch directory.
std::string absolutePath(const std::string& path) {
    // Joins text only and does not ask whether the file exists, since the files for --dump and
    // --record may still have to be created.
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        fail("cannot read the working directory");
    }
    return std::string(cwd) + "/" + path;
}

struct Aim {
    const char* what;
    double value;
    const char* aim;  // nullptr: a figure shown without an aim
    bool met;
};

void printAims(const char* title, const std::vector<Aim>& aims) {
    std::printf("\n%s\n", title);
    for (const Aim& a : aims) {
        std::printf("  %-42s %10.3f %10s %8s\n", a.what, a.value, a.aim != nullptr ? a.aim : "",
                    a.aim == nullptr ? "" : a.met ? "met" : "MISSED");
    }
}

// 0 stands for "no figure" where the divisor could not be measured, such as a peak of 0 or a write
// count of -1.
double ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: kadlemor_bench PROGRAM [--floor FLOOR] [--rounds N] [--valgrind] [--dump FILE]\n"
                     "       kadlemor_bench PROGRAM --record FILE\n");
        return 2;
    }
    std::string program = argv[1];
    int rounds = 15;
    bool valgrind = false;
    std::string dump, record, floorPath;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) {
            // At least one round, also for text that is not a number: atoi gives 0 there, and the
            // max makes it 1.
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--valgrind") {
            valgrind = true;
        } else if (a == "--dump" && i + 1 < argc) {
            dump = absolutePath(argv[++i]);
        } else if (a == "--record" && i + 1 < argc) {
            record = absolutePath(argv[++i]);
        } else if (a == "--floor" && i + 1 < argc) {
            floorPath = absolutePath(argv[++i]);
        } else {
            fail("unknown argument " + a);
        }
    }
    if (program.find('/') == std::string::npos || access(program.c_str(), X_OK) != 0) {
        fail("PROGRAM must be a path to the kadlemor binary");
    }
    char absolute[4096];
    // Resolved before the chdir below, after which a relative path would no longer lead to the
    // binary.
    if (realpath(program.c_str(), absolute) == nullptr) {
        fail("cannot resolve " + program);
    }
    if (!floorPath.empty() && access(floorPath.c_str(), X_OK) != 0) {
        fail("FLOOR must be a path to the compiled floor");
    }
    std::string dialog = which("dialog");
    if (dialog.empty()) {
        fail("dialog is not installed");
    }
    // kadlemor is run in an empty scratch directory: it writes nothing there
    // (both offers are declined), and nothing of the tree can disturb it.
    char scratch[] = "/tmp/kadlemor-bench-XXXXXX";
    if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) {
        fail("no scratch directory");
    }
    // An ignored signal stays ignored across execve, so the measured programs also start with
    // SIGPIPE ignored, each in the same way.
    signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string> kadlemor = {absolute};
    const double timeout = 10000;

    if (!record.empty()) {
        // The terminal's side of the dialogue as kadlemor makes it: its
        // descriptor's opening, every read and write, and the waits.
        std::string strace = which("strace");
        if (strace.empty()) {
            fail("strace is not installed");
        }
        // -xx prints strings in hex, and the large -s keeps long writes whole, as kadlemor_floor
        // refuses a string that was cut short. With '?' strace accepts a call name that this
        // architecture does not have. The -o file keeps strace's lines off the terminal under
        // test.
        runKadlemor({strace, "-o", record, "-xx", "-s", "1048576", "-e",
                     "trace=openat,?open,close,read,write,ppoll,?poll,?select,pselect6", absolute},
                    false, 60000);
        rmdir(scratch);
        return 0;
    }

    const bool withFloor = !floorPath.empty();
    // Holds an empty path when no floor was given; the uses below all depend on withFloor.
    const std::vector<std::string> floorProgram = {floorPath};
    const std::vector<std::string> trueProgram = {"/bin/true"};
    const std::vector<std::string> dialogProgram = {dialog, "--yesno", "Pokracovat?", "7", "40"};

    // One unmeasured run of each warms the page cache.
    Run first = runKadlemor(kadlemor, false, timeout);
    if (!dump.empty()) {
        std::ofstream(dump, std::ios::binary) << first.output;
    }
    bool floorSame = true;
    if (withFloor) {
        floorSame = runFloor(floorProgram, false, timeout).output == first.output;
    }
    runTrue(trueProgram, false, timeout);
    runDialog(dialogProgram, false, timeout);

    std::string mappings, trueMappings;
    std::vector<double> kStart, kWhole, kCpu, kPeak, kPromptPeak, kWrites, tWhole, tCpu, tPeak, dWhole, dCpu, dPeak;
    std::vector<double> fStart, fWhole, fCpu, fPeak, fWrites;
    std::vector<double> startupRatio, cpuRatio, peakRatio, bytesRatio;
    std::vector<double> fStartupRatio, fCpuRatio, fPeakRatio, fWritesRatio;
    ByteCount bytes;
    // Without the floor the switch below sees only 0 to 2, so its default case is never reached
    // and f stays empty.
    const int slots = withFloor ? 4 : 3;
    for (int round = 0; round < rounds; ++round) {
        // Timed runs, in an order that turns each round so no program always
        // follows the same one.
        Run k, t, d, f;
        for (int slot = 0; slot < slots; ++slot) {
            // Each round starts one program later: with four slots round 0 runs k, t, d, f and
            // round 1 runs t, d, f, k. Every program runs exactly once a round.
            switch ((slot + round) % slots) {
            case 0: k = runKadlemor(kadlemor, false, timeout); break;
            case 1: t = runTrue(trueProgram, false, timeout); break;
            case 2: d = runDialog(dialogProgram, false, timeout); break;
            default: f = runFloor(floorProgram, false, timeout); break;
            }
        }
        // Memory runs: each program stopped just before its exit.
        Run km = runKadlemor(kadlemor, true, timeout);
        // The traced runs are kept apart from the timed ones because their stops, found by polling
        // every 5 ms, would distort the times. Only their memory figures are used.
        Run tm = runTrue(trueProgram, true, timeout);
        Run dm = runDialog(dialogProgram, true, timeout);
        Run fm;
        if (withFloor) {
            fm = runFloor(floorProgram, true, timeout);
        }

        // Overwritten each round, like the mappings below, so the report shows the last round's
        // bytes and not a median.
        bytes = countBytes(k.output);
        kStart.push_back(k.startupMs);
        kWhole.push_back(k.wholeMs);
        kCpu.push_back(k.cpuMs);
        kWrites.push_back(static_cast<double>(k.writes));
        mappings = k.mappings;
        trueMappings = tm.mappings;
        kPeak.push_back(static_cast<double>(km.peakKiB));
        kPromptPeak.push_back(static_cast<double>(k.promptPeakKiB));
        tWhole.push_back(t.wholeMs);
        tCpu.push_back(t.cpuMs);
        tPeak.push_back(static_cast<double>(tm.peakKiB));
        dWhole.push_back(d.wholeMs);
        dCpu.push_back(d.cpuMs);
        dPeak.push_back(static_cast<double>(dm.peakKiB));
        // Ratios are formed within one round, where the programs ran close together, so a slow
        // phase of the machine touches both sides. The report then takes the median of these
        // ratios.
        startupRatio.push_back(k.startupMs / t.wholeMs);
        // Measured CPU time can come out as zero; such a round adds no ratio, so cpuRatio may hold
        // fewer values than there are rounds.
        if (d.cpuMs > 0) {
            cpuRatio.push_back(k.cpuMs / d.cpuMs);
        }
        if (tm.peakKiB > 0) {
            peakRatio.push_back(static_cast<double>(km.peakKiB) / static_cast<double>(tm.peakKiB));
        }
        bytesRatio.push_back(static_cast<double>(bytes.total) / static_cast<double>(bytes.minimum()));
        if (withFloor) {
            // Once false it stays false: a single differing round is enough to report the floor as
            // different.
            floorSame = floorSame && f.output == k.output;
            fStart.push_back(f.startupMs);
            fWhole.push_back(f.wholeMs);
            fCpu.push_back(f.cpuMs);
            fPeak.push_back(static_cast<double>(fm.peakKiB));
            fWrites.push_back(static_cast<double>(f.writes));
            fStartupRatio.push_back(ratio(k.startupMs, f.startupMs));
            // A clock tick may give the floor no CPU time at all; such a
            // round has no ratio.
            if (f.cpuMs > 0) {
                fCpuRatio.push_back(k.cpuMs / f.cpuMs);
            }
            fPeakRatio.push_back(ratio(static_cast<double>(km.peakKiB), static_cast<double>(fm.peakKiB)));
            fWritesRatio.push_back(ratio(static_cast<double>(k.writes), static_cast<double>(f.writes)));
        }
    }

    long long kIns = -1, tIns = -1, dIns = -1, fIns = -1;
    if (valgrind) {
        kIns = instructions(kadlemor, runKadlemor);
        tIns = instructions(trueProgram, runTrue);
        dIns = instructions(dialogProgram, runDialog);
        if (withFloor) {
            fIns = instructions(floorProgram, runFloor);
        }
    }
    // rmdir removes only an empty directory, which suffices because both offers to write a result
    // are declined.
    rmdir(scratch);

    std::printf("kadlemor benchmark: %d rounds on an %dx%d pseudo-terminal, LANG=C.UTF-8; medians\n\n", rounds, columns,
                rows);
    // An empty vector gives a blank cell instead of the 0 that median would return. `none` uses
    // this for figures a program does not have, and the floor's column stays blank when no floor
    // was run.
    auto cell = [](const std::vector<double>& v, const char* format) {
        char text[32] = "";
        if (!v.empty()) {
            std::snprintf(text, sizeof text, format, median(v));
        }
        return std::string(text);
    };
    const std::vector<double> none;
    auto row = [&](const char* what, const std::vector<double>& k, const std::vector<double>& f,
                   const std::vector<double>& t, const std::vector<double>& d, const char* format) {
        std::printf("%-44s %10s %10s %10s %14s\n", what, cell(k, format).c_str(), cell(f, format).c_str(),
                    cell(t, format).c_str(), cell(d, format).c_str());
    };
    std::printf("%-44s %10s %10s %10s %14s\n", "", "kadlemor", withFloor ? "floor" : "", "/bin/true",
                "dialog --yesno");
    row("start to intro drawn (ms)", kStart, fStart, none, none, "%.3f");
    row("whole run, wall clock (ms)", kWhole, fWhole, tWhole, dWhole, "%.3f");
    row("CPU time, user + system (ms)", kCpu, fCpu, tCpu, dCpu, "%.3f");
    row("write calls, to the closing prompt", kWrites, fWrites, none, none, "%.0f");
    row("peak resident VmHWM at exit (KiB)", kPeak, fPeak, tPeak, dPeak, "%.0f");
    row("  kadlemor at the closing prompt (KiB)", kPromptPeak, none, none, none, "%.0f");
    std::printf("%-44s %10zu %10s %10s %14s\n", "bytes written to the terminal", bytes.total,
                withFloor ? (floorSame ? "the same" : "DIFFERENT") : "", "", "");
    if (valgrind) {
        std::printf("%-44s %10lld %10lld %10lld %14lld\n", "instructions, whole run (callgrind)", kIns, fIns, tIns,
                    dIns);
    }
    std::printf("\nbytes: %zu glyphs in %zu bytes, %zu CR/LF/BS, SGR %zu bytes in %zu sequences"
                " (%zu needed for %zu changes), other sequences %zu; least needed %zu\n",
                bytes.glyphs, bytes.glyphBytes, bytes.controls, bytes.sgrSent, bytes.sgrSequences, bytes.sgrNeeded,
                bytes.colourChanges, bytes.otherSequences, bytes.minimum());

    std::printf("\nkadlemor resident memory at the closing prompt, by mapping:\n%s", mappings.c_str());
    std::printf("\n/bin/true resident memory at its exit, by mapping:\n%s", trueMappings.c_str());

    double su = median(startupRatio), cpu = median(cpuRatio), peak = median(peakRatio), by = median(bytesRatio);
    printAims("kadlemor against the others (median of same-round ratios)",
              {
                  {"start-up / whole run of /bin/true", su, "<= 2", su <= 2.0},
                  {"CPU / one dialog --yesno", cpu, "< 0.7", cpu < 0.7},
                  {"peak memory / /bin/true's", peak, "<= 1.5", peak <= 1.5},
                  {"bytes / least needed", by, "<= 1.10", by <= 1.10},
              });
    if (withFloor) {
        double fsu = median(fStartupRatio), fcpu = median(fCpuRatio), fpeak = median(fPeakRatio),
               fw = median(fWritesRatio);
        std::vector<Aim> aims = {
            {"start-up / the floor's", fsu, "<= 1.10", fsu <= 1.10},
            {"CPU / the floor's", fcpu, "<= 1.20", fcpu <= 1.20},
            {"peak memory / the floor's", fpeak, "<= 1.25", fpeak <= 1.25},
            {"write calls / the floor's", fw, "<= 1.10", fw <= 1.10},
        };
        // A count of -1 means callgrind's total was not found, so without a positive count for the
        // floor neither line is added. These figures come from one run each, not from a median.
        if (valgrind && fIns > 0) {
            double millions = static_cast<double>(kIns) / 1e6;
            aims.push_back({"instructions / the floor's", static_cast<double>(kIns) / static_cast<double>(fIns),
                            nullptr, false});
            aims.push_back({"instructions, whole run (millions)", millions, "<= 1", millions <= 1.0});
        }
        printAims("kadlemor against the floor (median of same-round ratios)", aims);
        if (!floorSame) {
            std::printf("\nthe floor's bytes differ from kadlemor's: its recording is stale or the run not repeatable\n");
        }
    }
    return 0;
}
