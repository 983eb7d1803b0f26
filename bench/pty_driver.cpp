// kadlemor_bench: runs the whole scripted dialogue of kadlemor on an 80x25
// pseudo-terminal, beside the floor (the same dialogue made with the least
// work, see floor_generator.cpp), /bin/true and `dialog --yesno` in the same
// rounds, and reports start-up time, CPU time, peak memory, read and write
// calls, the system calls of the whole run (strace -c -f), bytes written to
// the terminal (against the least a terminal needs for the same screens)
// and, with --valgrind, callgrind's instruction count of each whole run.
// Then the growth cases: the same dialogue with one kind of work grown (a
// question answered wrongly again and again, a long paste, a huge terminal,
// resizes, recalls in the line editor), each at two sizes ten times apart
// and each against a floor of its own, with the cost per unit of work at
// both sizes, so that growth faster than the work shows.
//
// The driver plays the terminal: it answers the cursor position report
// (ESC [ 6 n) from its own idea of the cursor and the device attributes
// request (ESC [ c) as a VT100 with advanced video does, and types each
// answer only once its prompt is on the screen.
//
// Usage: kadlemor_bench PROGRAM [--floors DIR] [--rounds N] [--growth-rounds N] [--valgrind] [--dump FILE]
//        kadlemor_bench PROGRAM --record DIR [--growth-rounds N]
//
// --dump writes the bytes of one kadlemor run to FILE. --record runs the
// dialogue and each growth case once under strace and leaves the recordings
// in DIR (whole.strace, invalid-100.strace, ...), which kadlemor_floor turns
// into the floors' sources; --floors names the directory of the compiled
// floors, one per recording. --growth-rounds 0 leaves the growth cases out.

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
#include <cmath>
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

#include "support/Pty.h"
#include "support/Sgr.h"

namespace {

using kadlemor::testing::ChildLook;
using kadlemor::testing::cursorReport;
using kadlemor::testing::deviceAttributes;
using kadlemor::testing::Pty;
using kadlemor::testing::PtyClock;
using kadlemor::testing::PtyOptions;
using kadlemor::testing::ReadResult;
using kadlemor::testing::SgrAttributes;
using kadlemor::testing::writeWithin;

// The whole run's terminal; the growth cases set their own.
constexpr int baseColumns = 80;
constexpr int baseRows = 25;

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

// The number of write (and read) calls a live process has made; -1 where
// unknown.
long writeCalls(pid_t pid) { return procNumber(pid, "io", "syscw", -1); }
long readCalls(pid_t pid) { return procNumber(pid, "io", "syscr", -1); }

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

class Session {
public:
    Session(const std::vector<std::string>& argv, bool traced, int columns = baseColumns, int rows = baseRows)
        : traced_(traced), columns_(columns), rows_(rows), row_(rows) {
        PtyOptions options;
        options.columns = columns_;
        options.rows = rows_;
        // No slave held here: the master reads as hung up once the program
        // has closed its last one.
        options.holdSlave = false;
        options.nonBlockingMaster = true;
        std::string reason;
        if (!pty_.open(options, reason)) {
            fail("no pseudo-terminal: " + reason);
        }
        master_ = pty_.master();

        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        static char path[] = "PATH=/usr/local/bin:/usr/bin:/bin";
        static char term[] = "TERM=xterm";
        static char lang[] = "LANG=C.UTF-8";
        static char lcAll[] = "LC_ALL=C.UTF-8";
        static char home[] = "HOME=/tmp";
        char* env[] = {path, term, lang, lcAll, home, nullptr};

        start_ = nowMs();
        pid_ = pty_.start([&] {
            if (traced) {
                ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            }
            execve(args[0], args.data(), env);
            _exit(127);
        }, reason, true, true);
        if (pid_ < 0) {
            fail(reason);
        }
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

    // Types the keys; a paste larger than the terminal's input queue goes
    // in as the program reads it, while its echo is read and its queries
    // answered, so that neither side waits on the other.
    void type(std::string_view keys) {
        while (!keys.empty() && !hungUp_ && !exited_) {
            ssize_t n = write(master_, keys.data(), keys.size());
            if (n > 0) {
                keys.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno != EAGAIN) {
                return;
            }
            pollfd p{master_, POLLIN | POLLOUT, 0};
            if (poll(&p, 1, 1) > 0 && (p.revents & POLLIN) != 0) {
                readAvailable();
            }
            if (traced_) {
                reap(false);
            }
        }
    }

    // The terminal's new size, as a terminal emulator sets it; the kernel
    // sends SIGWINCH to the program's process group.
    void resize(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
        row_ = std::min(row_, rows_);
        column_ = std::min(column_, columns_);
        setSize();
    }

    // Reads until the program has ended and been reaped.
    bool finish(double timeoutMs) {
        bool ok = pumpUntil([&] { return exited_; }, timeoutMs);
        if (!exited_) {
            reap(true);
        }
        return ok;
    }

    double endTime() const { return end_; }
    double cpuMs() const {
        auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
        return ms(usage_.ru_utime) + ms(usage_.ru_stime);
    }
    long exitPeakKiB() const { return exitPeakKiB_; }
    long exitReads() const { return exitReads_; }
    long exitWrites() const { return exitWrites_; }
    const std::string& exitMappings() const { return exitMappings_; }
    int exitStatus() const { return status_; }

private:
    void setSize() { pty_.resize(columns_, rows_); }

    void readAvailable() {
        ReadResult read = kadlemor::testing::readAvailable(master_, [&](std::string_view piece) {
            output_.append(piece);
            answerQueries();
        });
        hungUp_ = hungUp_ || read.hungUp;  // every slave descriptor is closed
    }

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
                    writeAll(cursorReport(row_, column_));
                } else if (final == 'c' && (params.empty() || params == "0")) {
                    writeAll(deviceAttributes);
                } else if (final == 'H') {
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
                row_ = std::min(rows_, row_ + 1);
            } else if (b == '\b') {
                column_ = std::max(1, column_ - 1);
            } else if (b >= 0x20 && (b < 0x80 || b >= 0xC0)) {
                column_ = std::min(columns_, column_ + 1);  // autowrap is off
            }
            ++i;
        }
        scanned_ = i;
    }

    void writeAll(std::string_view bytes) {
        writeWithin(master_, bytes, PtyClock::now() + std::chrono::seconds(10));
    }

    // Collects the child's end; a traced child is let on at each stop, and
    // its VmHWM is read at the stop just before it exits.
    void reap(bool block) {
        while (!exited_) {
            ChildLook look = pty_.look(block, __WALL);
            if (look.gone) {
                exited_ = true;
                return;
            }
            if (look.stopSignal != 0) {
                int signal = look.stopSignal;
                int event = look.status >> 16;
                int pass = 0;
                if (signal == SIGTRAP && event == 0 && !execSeen_) {
                    execSeen_ = true;
                    ptrace(PTRACE_SETOPTIONS, pid_, nullptr, reinterpret_cast<void*>(static_cast<std::intptr_t>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL)));
                } else if (signal == SIGTRAP && event == PTRACE_EVENT_EXIT) {
                    exitPeakKiB_ = peakResidentKiB(pid_);
                    exitReads_ = readCalls(pid_);
                    exitWrites_ = writeCalls(pid_);
                    exitMappings_ = residentByMapping(pid_);
                } else if (signal != SIGTRAP) {
                    pass = signal;
                }
                ptrace(PTRACE_CONT, pid_, nullptr, reinterpret_cast<void*>(static_cast<std::intptr_t>(pass)));
                continue;
            }
            if (!look.ended) {
                return;
            }
            end_ = nowMs();
            usage_ = look.ended->usage;
            status_ = look.ended->shellStatus();
            exited_ = true;
            // Whatever the program wrote last is still in the master's queue.
            readAvailable();
        }
    }

    bool traced_;
    int columns_;
    int rows_;
    Pty pty_;
    int master_ = -1;
    pid_t pid_ = -1;
    double start_ = 0;
    double end_ = 0;
    std::string output_;
    std::size_t searchFrom_ = 0;
    std::size_t scanned_ = 0;
    int row_;
    int column_ = 1;
    bool hungUp_ = false;
    bool exited_ = false;
    bool execSeen_ = false;
    rusage usage_{};
    int status_ = 0;
    long exitPeakKiB_ = 0;
    long exitReads_ = -1;
    long exitWrites_ = -1;
    std::string exitMappings_;
};

// ---------------------------------------------------------------------------
// The three programs.

const char* const introPrompt = "Stisknete libovolnou klavesu pro zacatek testu...";
const char* const closingPrompt = "Program muzete ukoncit stiskem libovolne klavesy...";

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

struct Run {
    double startupMs = 0;  // start to the intro drawn (dialogue runs), or the whole run
    double wholeMs = 0;
    double cpuMs = 0;
    long peakKiB = 0;       // VmHWM at the stop before exit (traced runs)
    long exitReads = -1;    // read and write calls of the whole run (traced runs)
    long exitWrites = -1;
    long promptPeakKiB = 0; // dialogue runs: VmHWM at the closing prompt
    long writes = -1;       // dialogue runs: write calls up to the closing prompt
    std::string mappings;   // dialogue runs: resident memory by mapping there
    std::string output;
    int status = 0;  // as a shell tells it: the exit code, or 128 + the signal
};

// The way a program is run: its argument vector, traced or not, a timeout.
using Runner = std::function<Run(const std::vector<std::string>&, bool, double)>;

void tail(const std::string& output) {
    // The last 400 bytes: 1000 bytes of output start at 600. The test avoids an unsigned
    // subtraction going below zero for shorter output.
    std::string last = output.substr(output.size() > 400 ? output.size() - 400 : 0);
    std::fprintf(stderr, "--- last output ---\n%s\n-------------------\n", last.c_str());
}

// The scripted dialogue as it is, or with one kind of work grown: the
// growth cases. Each case has its own recording and its own floor.
struct Case {
    std::string name;  // of its recording and its floor
    int columns = baseColumns;
    int rows = baseRows;
    int invalidAnswers = 0;      // "x" at question 1, each time it is asked again
    std::size_t pasteBytes = 0;  // question 1's answer pasted with text the line cannot hold
    int resizes = 0;             // at the intro's key wait
    int recallPairs = 0;         // Ctrl-A, Ctrl-F after question 2's answer
};

const char* const cursorQuery = "\x1b[6n";

// Question 1's answer, a blank, then text up to `bytes` with Enter last: the
// line keeps its first 126 characters and ignores the rest, so the answer
// read is the same as without the paste.
std::string pasted(std::size_t bytes) {
    std::string keys = "10 ";
    const std::string_view text = "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
    while (keys.size() + 1 < bytes) {
        keys += text.substr(0, std::min(text.size(), bytes - 1 - keys.size()));
    }
    return keys + "\r";
}

// Question 2's answer, then each pair erases it (Ctrl-A) and recalls it
// from the line's template (Ctrl-F), so the answer read stays 400.
std::string recalled(int pairs) {
    std::string keys = "400";
    for (int i = 0; i < pairs; ++i) {
        keys += "\x01\x06";
    }
    return keys + "\r";
}

void expect(Session& s, const char* name, std::string_view text, double timeoutMs) {
    if (!s.waitFor(text, timeoutMs)) {
        tail(s.output());
        fail(std::string(name) + " did not show \"" + std::string(text) + "\"");
    }
}

// The scripted dialogue; kadlemor and the floor both make it.
Run runDialogue(const char* name, const Case& c, const std::vector<std::string>& argv, bool traced,
                double timeoutMs) {
    Session s(argv, traced, c.columns, c.rows);
    Run run;
    const std::vector<Step>& steps = dialogue();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        expect(s, name, step.prompt, timeoutMs);
        std::string keys = step.keys;
        if (step.prompt == introPrompt) {
            run.startupMs = nowMs() - s.start();
            // Only the width changes, so the cursor's report has the same
            // bytes whenever it is asked: the floor, which does not wait for
            // the resizes, reads as many bytes as kadlemor did.
            for (int r = 0; r < c.resizes; ++r) {
                s.resize(r % 2 == 0 ? c.columns - 1 : c.columns, c.rows);
                expect(s, name, cursorQuery, timeoutMs);
            }
        } else if (i == 1) {
            for (int k = 0; k < c.invalidAnswers; ++k) {
                s.type("x\r");
                expect(s, name, step.prompt, timeoutMs);
            }
            if (c.pasteBytes > 0) {
                keys = pasted(c.pasteBytes);
            }
        } else if (i == 2 && c.recallPairs > 0) {
            keys = recalled(c.recallPairs);
        }
        if (step.prompt == closingPrompt) {
            run.promptPeakKiB = peakResidentKiB(s.pid());
            run.writes = writeCalls(s.pid());
            run.mappings = residentByMapping(s.pid());
        }
        s.type(keys);
    }
    if (!s.finish(timeoutMs)) {
        fail(std::string(name) + " did not end after the closing key");
    }
    run.wholeMs = s.endTime() - s.start();
    run.cpuMs = s.cpuMs();
    run.peakKiB = s.exitPeakKiB();
    run.exitReads = s.exitReads();
    run.exitWrites = s.exitWrites();
    run.output = s.output();
    run.status = s.exitStatus();
    if (run.status != 0) {
        tail(run.output);
        fail(std::string(name) + " did not end with status 0");
    }
    return run;
}

Runner dialogueRunner(const char* name, const Case& c) {
    return [name, c](const std::vector<std::string>& argv, bool traced, double timeoutMs) {
        return runDialogue(name, c, argv, traced, timeoutMs);
    };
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

std::string temporaryFile(const char* what) {
    char name[] = "/tmp/kadlemor-bench-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
        fail(std::string("no temporary file for ") + what);
    }
    close(fd);
    return name;
}

// callgrind's "Collected" count of one whole run. valgrind sits between the
// driver and the program, which it runs as its own child on the same
// terminal.
long long instructions(const std::vector<std::string>& argv, const Runner& runner) {
    std::string logName = temporaryFile("valgrind");
    std::vector<std::string> wrapped = {"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                        "--log-file=" + logName};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    runner(wrapped, false, 300000);
    std::ifstream log(logName);
    std::string line;
    long long count = -1;
    while (std::getline(log, line)) {
        std::size_t at = line.find("Collected :");
        if (at != std::string::npos) {
            count = std::atoll(line.c_str() + at + 11);
        }
    }
    unlink(logName.c_str());
    return count;
}

// The system calls of one whole run, from strace -c -f's summary: the total
// and the count of each call, most first.
struct CallCounts {
    long total = -1;
    std::vector<std::pair<std::string, long>> byName;

    long of(std::string_view name) const {
        for (const auto& [call, count] : byName) {
            if (call == name) {
                return count;
            }
        }
        return 0;
    }
};

CallCounts systemCalls(const std::string& strace, const std::vector<std::string>& argv, const Runner& runner) {
    std::string summary = temporaryFile("strace");
    std::vector<std::string> wrapped = {strace, "-c", "-f", "-o", summary};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    runner(wrapped, false, 120000);
    // "% time  seconds  usecs/call  calls  [errors]  syscall", then "total".
    CallCounts counts;
    std::ifstream in(summary);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string w; fields >> w;) {
            words.push_back(w);
        }
        if (words.size() < 5 || words[0].empty() || !(words[0][0] >= '0' && words[0][0] <= '9')) {
            continue;
        }
        long calls = std::atol(words[3].c_str());
        if (words.back() == "total") {
            counts.total = calls;
        } else {
            counts.byName.emplace_back(words.back(), calls);
        }
    }
    unlink(summary.c_str());
    std::sort(counts.byName.begin(), counts.byName.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    return counts;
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
    std::string what;
    double value;
    const char* aim;  // nullptr: a figure shown without an aim
    bool met;
};

void printAims(const char* title, const std::vector<Aim>& aims) {
    std::printf("\n%s\n", title);
    for (const Aim& a : aims) {
        std::printf("  %-42s %10.3f %10s %8s\n", a.what.c_str(), a.value, a.aim != nullptr ? a.aim : "",
                    a.aim == nullptr ? "" : a.met ? "met" : "MISSED");
    }
}

// 0 stands for "no figure" where the divisor could not be measured, such as a peak of 0 or a write
// count of -1.
double ratio(double a, double b) { return b > 0 ? a / b : 0; }


// ---------------------------------------------------------------------------
// The growth cases: each kind of work at two sizes ten times apart. What a
// case costs beyond the whole run, per unit of work, at both sizes shows
// whether the cost grows faster than the work.

struct Growth {
    const char* what;  // the kind of work
    const char* unit;
    Case small;
    Case large;
    double smallUnits;
    double largeUnits;
};

std::vector<Growth> growthCases() {
    auto invalid = [](int n) {
        Case c;
        c.name = "invalid-" + std::to_string(n);
        c.invalidAnswers = n;
        return c;
    };
    auto paste = [](std::size_t bytes, const char* label) {
        Case c;
        c.name = std::string("paste-") + label;
        c.pasteBytes = bytes;
        return c;
    };
    auto screen = [](int side) {
        Case c;
        c.name = "screen-" + std::to_string(side);
        c.columns = side;
        c.rows = side;
        return c;
    };
    auto resizes = [](int n) {
        Case c;
        c.name = "resize-" + std::to_string(n);
        c.columns = 1000;
        c.rows = 1000;
        c.resizes = n;
        return c;
    };
    auto recalls = [](int n) {
        Case c;
        c.name = "recall-" + std::to_string(n);
        c.recallPairs = n;
        return c;
    };
    // The screen's cells beyond the whole run's 80x25; 1296 squared is about
    // a tenth of 4096 squared.
    auto cells = [](double side) { return side * side - baseColumns * baseRows; };
    return {
        {"invalid answers at question 1", "answer", invalid(100), invalid(1000), 100, 1000},
        {"paste at question 1", "byte", paste(102400, "100k"), paste(1048576, "1m"), 102400, 1048576},
        {"terminal of NxN (whole run)", "cell", screen(1296), screen(4096), cells(1296), cells(4096)},
        {"resizes at 1000x1000", "resize", resizes(10), resizes(100), 10, 100},
        {"Ctrl-A/Ctrl-F pairs at question 2", "pair", recalls(1000), recalls(10000), 1000, 10000},
    };
}

// The figures of one case, kadlemor's and its floor's.
struct Measured {
    std::vector<double> kCpu, fCpu, kPeak, fPeak, kReads, fReads, kWrites, fWrites;
    std::vector<double> cpuRatio, peakRatio;
    long long kIns = -1, fIns = -1;
    CallCounts kCalls, fCalls;
    bool same = true;  // the floor's bytes are kadlemor's
};

// A cost per unit beyond the whole run's; NaN where there is no figure.
double perUnit(double cost, double whole, double units) {
    return cost >= 0 && whole >= 0 && units > 0 ? (cost - whole) / units : std::nan("");
}

// A cost per unit in at most about four significant places, without an
// exponent.
std::string amount(double v) {
    if (std::isnan(v)) {
        return "-";
    }
    char text[32];
    double size = std::fabs(v);
    std::snprintf(text, sizeof text, size >= 100 ? "%.0f" : size >= 1 ? "%.2f" : size >= 0.01 ? "%.4f" : "%.2e", v);
    return text;
}

std::string number(double v, const char* format) {
    if (std::isnan(v)) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// b / a where both are costs above zero, else NaN: a difference of two noisy
// times can come out at nothing or below.
double costRatio(double a, double b) { return a > 0 && b > 0 ? b / a : std::nan(""); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: kadlemor_bench PROGRAM [--floors DIR] [--rounds N] [--growth-rounds N] [--valgrind]"
                     " [--dump FILE]\n"
                     "       kadlemor_bench PROGRAM --record DIR [--growth-rounds N]\n");
        return 2;
    }
    std::string program = argv[1];
    int rounds = 15;
    int growthRounds = 5;
    bool valgrind = false;
    std::string dump, record, floors;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--growth-rounds" && i + 1 < argc) {
            growthRounds = std::max(0, std::atoi(argv[++i]));
        } else if (a == "--valgrind") {
            valgrind = true;
        } else if (a == "--dump" && i + 1 < argc) {
            dump = absolutePath(argv[++i]);
        } else if (a == "--record" && i + 1 < argc) {
            record = absolutePath(argv[++i]);
        } else if (a == "--floors" && i + 1 < argc) {
            floors = absolutePath(argv[++i]);
        } else {
            fail("unknown argument " + a);
        }
    }
    if (program.find('/') == std::string::npos || access(program.c_str(), X_OK) != 0) {
        fail("PROGRAM must be a path to the kadlemor binary");
    }
    char absolute[4096];
    if (realpath(program.c_str(), absolute) == nullptr) {
        fail("cannot resolve " + program);
    }
    const Case whole{"whole"};
    const std::vector<Growth> growth = growthRounds > 0 ? growthCases() : std::vector<Growth>{};
    auto floorOf = [&](const Case& c) { return floors + "/" + c.name; };
    const bool withFloor = !floors.empty();
    if (withFloor) {
        std::vector<Case> all = {whole};
        for (const Growth& g : growth) {
            all.push_back(g.small);
            all.push_back(g.large);
        }
        for (const Case& c : all) {
            if (access(floorOf(c).c_str(), X_OK) != 0) {
                fail("no compiled floor " + floorOf(c) + " (bench/run makes them)");
            }
        }
    }
    std::string dialog = which("dialog");
    if (dialog.empty()) {
        fail("dialog is not installed");
    }
    std::string strace = which("strace");
    if (strace.empty()) {
        fail("strace is not installed");
    }
    // kadlemor is run in an empty scratch directory: it writes nothing there
    // (both offers are declined), and nothing of the tree can disturb it.
    char scratch[] = "/tmp/kadlemor-bench-XXXXXX";
    if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) {
        fail("no scratch directory");
    }
    signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string> kadlemor = {absolute};
    const double timeout = 10000;

    if (!record.empty()) {
        // The terminal's side of each case as kadlemor makes it: its
        // descriptor's opening, every read and write, and the waits.
        auto recordCase = [&](const Case& c) {
            runDialogue("kadlemor", c,
                        {strace, "-o", record + "/" + c.name + ".strace", "-xx", "-s", "1048576", "-e",
                         "trace=openat,?open,close,read,write,ppoll,?poll,?select,pselect6", absolute},
                        false, 60000);
        };
        recordCase(whole);
        for (const Growth& g : growth) {
            recordCase(g.small);
            recordCase(g.large);
        }
        rmdir(scratch);
        return 0;
    }

    const Runner runKadlemor = dialogueRunner("kadlemor", whole);
    const Runner runFloor = dialogueRunner("the floor", whole);
    const std::vector<std::string> floorProgram = {withFloor ? floorOf(whole) : std::string()};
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
    std::vector<double> kAllReads, kAllWrites, fAllReads, fAllWrites;
    std::vector<double> startupRatio, cpuRatio, peakRatio, bytesRatio;
    std::vector<double> fStartupRatio, fCpuRatio, fPeakRatio, fWritesRatio;
    ByteCount bytes;
    const int slots = withFloor ? 4 : 3;
    for (int round = 0; round < rounds; ++round) {
        // Timed runs, in an order that turns each round so no program always
        // follows the same one.
        Run k, t, d, f;
        for (int slot = 0; slot < slots; ++slot) {
            switch ((slot + round) % slots) {
            case 0: k = runKadlemor(kadlemor, false, timeout); break;
            case 1: t = runTrue(trueProgram, false, timeout); break;
            case 2: d = runDialog(dialogProgram, false, timeout); break;
            default: f = runFloor(floorProgram, false, timeout); break;
            }
        }
        // Memory runs: each program stopped just before its exit.
        Run km = runKadlemor(kadlemor, true, timeout);
        Run tm = runTrue(trueProgram, true, timeout);
        Run dm = runDialog(dialogProgram, true, timeout);
        Run fm;
        if (withFloor) {
            fm = runFloor(floorProgram, true, timeout);
        }

        bytes = countBytes(k.output);
        kStart.push_back(k.startupMs);
        kWhole.push_back(k.wholeMs);
        kCpu.push_back(k.cpuMs);
        kWrites.push_back(static_cast<double>(k.writes));
        kAllReads.push_back(static_cast<double>(km.exitReads));
        kAllWrites.push_back(static_cast<double>(km.exitWrites));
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
        startupRatio.push_back(k.startupMs / t.wholeMs);
        if (d.cpuMs > 0) {
            cpuRatio.push_back(k.cpuMs / d.cpuMs);
        }
        if (tm.peakKiB > 0) {
            peakRatio.push_back(static_cast<double>(km.peakKiB) / static_cast<double>(tm.peakKiB));
        }
        bytesRatio.push_back(static_cast<double>(bytes.total) / static_cast<double>(bytes.minimum()));
        if (withFloor) {
            floorSame = floorSame && f.output == k.output;
            fStart.push_back(f.startupMs);
            fWhole.push_back(f.wholeMs);
            fCpu.push_back(f.cpuMs);
            fPeak.push_back(static_cast<double>(fm.peakKiB));
            fWrites.push_back(static_cast<double>(f.writes));
            fAllReads.push_back(static_cast<double>(fm.exitReads));
            fAllWrites.push_back(static_cast<double>(fm.exitWrites));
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
    CallCounts kCalls = systemCalls(strace, kadlemor, runKadlemor);
    CallCounts tCalls = systemCalls(strace, trueProgram, runTrue);
    CallCounts dCalls = systemCalls(strace, dialogProgram, runDialog);
    CallCounts fCalls;
    if (withFloor) {
        fCalls = systemCalls(strace, floorProgram, runFloor);
    }

    // The growth cases, interleaved: each round runs every case once, each
    // time kadlemor and its floor in turns.
    std::vector<std::pair<Measured, Measured>> grown(growth.size());
    auto measure = [&](const Case& c, Measured& m, int round) {
        const Runner k = dialogueRunner("kadlemor", c);
        const Runner f = dialogueRunner("the floor", c);
        const std::vector<std::string> floorCase = {withFloor ? floorOf(c) : std::string()};
        Run kt, ft;
        if (withFloor && round % 2 == 1) {
            ft = f(floorCase, false, timeout);
        }
        kt = k(kadlemor, false, timeout);
        if (withFloor && round % 2 == 0) {
            ft = f(floorCase, false, timeout);
        }
        Run km = k(kadlemor, true, timeout);
        m.kCpu.push_back(kt.cpuMs);
        m.kPeak.push_back(static_cast<double>(km.peakKiB));
        m.kReads.push_back(static_cast<double>(km.exitReads));
        m.kWrites.push_back(static_cast<double>(km.exitWrites));
        if (withFloor) {
            Run fm = f(floorCase, true, timeout);
            m.same = m.same && ft.output == kt.output;
            m.fCpu.push_back(ft.cpuMs);
            m.fPeak.push_back(static_cast<double>(fm.peakKiB));
            m.fReads.push_back(static_cast<double>(fm.exitReads));
            m.fWrites.push_back(static_cast<double>(fm.exitWrites));
            if (ft.cpuMs > 0) {
                m.cpuRatio.push_back(kt.cpuMs / ft.cpuMs);
            }
            m.peakRatio.push_back(ratio(static_cast<double>(km.peakKiB), static_cast<double>(fm.peakKiB)));
        }
    };
    auto counts = [&](const Case& c, Measured& m) {
        const Runner k = dialogueRunner("kadlemor", c);
        const Runner f = dialogueRunner("the floor", c);
        const std::vector<std::string> floorCase = {withFloor ? floorOf(c) : std::string()};
        if (valgrind) {
            m.kIns = instructions(kadlemor, k);
            if (withFloor) {
                m.fIns = instructions(floorCase, f);
            }
        }
        m.kCalls = systemCalls(strace, kadlemor, k);
        if (withFloor) {
            m.fCalls = systemCalls(strace, floorCase, f);
        }
    };
    for (int round = 0; round < growthRounds; ++round) {
        for (std::size_t g = 0; g < growth.size(); ++g) {
            measure(growth[g].small, grown[g].first, round);
            measure(growth[g].large, grown[g].second, round);
        }
    }
    for (std::size_t g = 0; g < growth.size(); ++g) {
        counts(growth[g].small, grown[g].first);
        counts(growth[g].large, grown[g].second);
    }
    rmdir(scratch);

    std::printf("kadlemor benchmark: %d rounds on an %dx%d pseudo-terminal, LANG=C.UTF-8; medians\n\n", rounds,
                baseColumns, baseRows);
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
    row("read calls, whole run", kAllReads, fAllReads, none, none, "%.0f");
    row("write calls, whole run", kAllWrites, fAllWrites, none, none, "%.0f");
    std::printf("%-44s %10ld %10s %10ld %14ld\n", "system calls, whole run (strace -c -f)", kCalls.total,
                withFloor ? std::to_string(fCalls.total).c_str() : "", tCalls.total, dCalls.total);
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

    std::printf("\nsystem calls of the whole run by call (strace -c -f):\n  %-20s %10s %10s\n", "", "kadlemor",
                withFloor ? "floor" : "");
    std::vector<std::pair<std::string, long>> calls = kCalls.byName;
    for (const auto& [name, count] : fCalls.byName) {
        if (kCalls.of(name) == 0) {
            calls.emplace_back(name, 0);
        }
    }
    for (const auto& [name, count] : calls) {
        std::printf("  %-20s %10ld %10s\n", name.c_str(), count,
                    withFloor ? std::to_string(fCalls.of(name)).c_str() : "");
    }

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
               fw = median(fWritesRatio), fc = ratio(static_cast<double>(kCalls.total), static_cast<double>(fCalls.total));
        std::vector<Aim> aims = {
            {"start-up / the floor's", fsu, "<= 1.05", fsu <= 1.05},
            {"CPU / the floor's", fcpu, "<= 1.10", fcpu <= 1.10},
            {"peak memory / the floor's", fpeak, "<= 1.15", fpeak <= 1.15},
            {"write calls / the floor's", fw, "<= 1.10", fw <= 1.10},
            {"system calls / the floor's", fc, "<= 1.30", fc <= 1.30},
        };
        if (valgrind && fIns > 0) {
            double millions = static_cast<double>(kIns) / 1e6;
            aims.push_back({"instructions / the floor's", static_cast<double>(kIns) / static_cast<double>(fIns),
                            nullptr, false});
            aims.push_back({"instructions, whole run (millions)", millions, "<= 0.5", millions <= 0.5});
        }
        printAims("kadlemor against the floor (median of same-round ratios)", aims);
        if (!floorSame) {
            std::printf("\nthe floor's bytes differ from kadlemor's: its recording is stale or the run not repeatable\n");
        }
    }
    if (growth.empty()) {
        return 0;
    }

    // The growth table: each case's own figures, kadlemor against its floor.
    std::printf("\ngrowth cases: %d rounds, medians; x = kadlemor / its floor (CPU and memory: median of same-round"
                " ratios)\n\n",
                growthRounds);
    std::printf("%-14s %24s %26s %24s %15s %15s %22s\n", "", "CPU time (ms)", "instructions (M)", "VmHWM (KiB)",
                "read calls", "write calls", "system calls");
    std::printf("%-14s %9s %8s %5s %10s %9s %5s %9s %8s %5s %7s %7s %7s %7s %8s %7s %5s\n", "case", "kadlemor",
                "floor", "x", "kadlemor", "floor", "x", "kadlemor", "floor", "x", "kad.", "floor", "kad.", "floor",
                "kadlemor", "floor", "x");
    auto millions = [](long long n) { return n >= 0 ? static_cast<double>(n) / 1e6 : std::nan(""); };
    auto growthRow = [&](const char* name, const std::vector<double>& kc, const std::vector<double>& fc,
                         double cx, long long ki, long long fi, const std::vector<double>& kp,
                         const std::vector<double>& fp, double px, const std::vector<double>& kr,
                         const std::vector<double>& fr, const std::vector<double>& kw,
                         const std::vector<double>& fw, long kcalls, long fcalls) {
        auto med = [](const std::vector<double>& v) { return v.empty() ? std::nan("") : median(v); };
        double km = millions(ki), fm = millions(fi);
        std::printf("%-14s %9s %8s %5s %10s %9s %5s %9s %8s %5s %7s %7s %7s %7s %8s %7s %5s\n", name,
                    number(med(kc), "%.2f").c_str(), number(med(fc), "%.2f").c_str(), number(cx, "%.2f").c_str(),
                    number(km, "%.3f").c_str(), number(fm, "%.3f").c_str(), number(costRatio(fm, km), "%.2f").c_str(),
                    number(med(kp), "%.0f").c_str(), number(med(fp), "%.0f").c_str(), number(px, "%.2f").c_str(),
                    number(med(kr), "%.0f").c_str(), number(med(fr), "%.0f").c_str(),
                    number(med(kw), "%.0f").c_str(), number(med(fw), "%.0f").c_str(),
                    number(static_cast<double>(kcalls), "%.0f").c_str(),
                    number(fcalls >= 0 ? static_cast<double>(fcalls) : std::nan(""), "%.0f").c_str(),
                    number(costRatio(static_cast<double>(fcalls), static_cast<double>(kcalls)), "%.2f").c_str());
    };
    auto medianOrNone = [](const std::vector<double>& v) { return v.empty() ? std::nan("") : median(v); };
    growthRow(whole.name.c_str(), kCpu, fCpu, medianOrNone(fCpuRatio), kIns, fIns, kPeak, fPeak,
              medianOrNone(fPeakRatio),
              kAllReads, fAllReads, kAllWrites, fAllWrites, kCalls.total, fCalls.total);
    for (std::size_t g = 0; g < growth.size(); ++g) {
        for (int size = 0; size < 2; ++size) {
            const Case& c = size == 0 ? growth[g].small : growth[g].large;
            const Measured& m = size == 0 ? grown[g].first : grown[g].second;
            growthRow(c.name.c_str(), m.kCpu, m.fCpu, medianOrNone(m.cpuRatio), m.kIns, m.fIns, m.kPeak, m.fPeak,
                      medianOrNone(m.peakRatio),
                      m.kReads, m.fReads, m.kWrites, m.fWrites, m.kCalls.total, withFloor ? m.fCalls.total : -1);
        }
    }
    bool allSame = true;
    for (std::size_t g = 0; g < growth.size(); ++g) {
        for (const Measured* m : {&grown[g].first, &grown[g].second}) {
            if (!m->same) {
                allSame = false;
                std::printf("the floor's bytes differ from kadlemor's in %s\n", growth[g].small.name.c_str());
            }
        }
    }
    if (withFloor && allSame) {
        std::printf("each floor wrote the same bytes as kadlemor in its case\n");
    }

    // Linearity: the cost of a case beyond the whole run's, per unit of work,
    // at 1x and at 10x. A ratio of the two near 1 is linear growth; above 1
    // the cost grows faster than the work.
    std::printf("\nlinearity: cost per unit beyond the whole run's, at 1x and at 10x the work;"
                " 10x/1x near 1 is linear, above it superlinear\n\n");
    std::printf("%-34s %-7s %33s %33s\n", "", "", "CPU time per unit (us)", "instructions per unit");
    std::printf("%-34s %-7s %8s %8s %6s %9s %8s %8s %6s %9s\n", "kind of work", "unit", "1x", "10x", "10x/1x",
                "floor 10x", "1x", "10x", "10x/1x", "floor 10x");
    const double wholeCpu = median(kCpu), wholeFloorCpu = withFloor ? median(fCpu) : std::nan("");
    std::vector<Aim> growthAims;
    for (std::size_t g = 0; g < growth.size(); ++g) {
        const Growth& w = growth[g];
        const Measured& s = grown[g].first;
        const Measured& l = grown[g].second;
        double cpu1 = perUnit(median(s.kCpu), wholeCpu, w.smallUnits) * 1e3;
        double cpu10 = perUnit(median(l.kCpu), wholeCpu, w.largeUnits) * 1e3;
        double fcpu10 = withFloor ? perUnit(median(l.fCpu), wholeFloorCpu, w.largeUnits) * 1e3 : std::nan("");
        double ins1 = valgrind ? perUnit(static_cast<double>(s.kIns), static_cast<double>(kIns), w.smallUnits)
                               : std::nan("");
        double ins10 = valgrind ? perUnit(static_cast<double>(l.kIns), static_cast<double>(kIns), w.largeUnits)
                                : std::nan("");
        double fins10 = valgrind && withFloor
                            ? perUnit(static_cast<double>(l.fIns), static_cast<double>(fIns), w.largeUnits)
                            : std::nan("");
        std::printf("%-34s %-7s %8s %8s %6s %9s %8s %8s %6s %9s\n", w.what, w.unit, amount(cpu1).c_str(),
                    amount(cpu10).c_str(), number(costRatio(cpu1, cpu10), "%.2f").c_str(), amount(fcpu10).c_str(),
                    amount(ins1).c_str(), amount(ins10).c_str(), number(costRatio(ins1, ins10), "%.2f").c_str(),
                    amount(fins10).c_str());
        // Instructions are counted exactly; CPU time of a small case is
        // mostly noise, so linearity is judged on instructions where
        // valgrind is there.
        double linear = valgrind ? costRatio(ins1, ins10) : costRatio(cpu1, cpu10);
        growthAims.push_back({std::string(w.unit) + (valgrind ? ": instructions" : ": CPU") + " per unit, 10x / 1x", linear, "<= 1.25", !std::isnan(linear) && linear <= 1.25});
        // The floor's work per unit is the kernel's (its own instructions
        // hardly grow), so it is compared in CPU time.
        if (withFloor) {
            growthAims.push_back({std::string(w.unit) + ": CPU per unit at 10x / floor's",
                                  costRatio(fcpu10, cpu10), nullptr, false});
        }
    }
    printAims("growth against its aims", growthAims);

    // The named aims of the largest cases.
    std::vector<Aim> named;
    for (std::size_t g = 0; g < growth.size(); ++g) {
        const Growth& w = growth[g];
        const Measured& l = grown[g].second;
        if (w.large.columns == 4096) {
            double x = ratio(median(l.kCpu), wholeCpu);
            double more = median(l.kPeak) - median(kPeak);
            named.push_back({"4096x4096 CPU / 80x25's (whole run)", x, "<= 3", x <= 3});
            named.push_back({"4096x4096 memory beyond 80x25's (KiB)", more, "<= 2048", more <= 2048});
        }
        if (w.large.pasteBytes > 0) {
            double pages = static_cast<double>(w.large.pasteBytes) / 4096;
            double reads = (median(l.kReads) - median(kAllReads)) / pages;
            named.push_back({"1 MB paste: reads per 4 kB", reads, "<= 1", reads <= 1});
            if (withFloor) {
                double k = perUnit(median(l.kCpu), wholeCpu, w.largeUnits);
                double f = perUnit(median(l.fCpu), wholeFloorCpu, w.largeUnits);
                double x = costRatio(f, k);
                named.push_back({"1 MB paste: CPU per byte / the floor's", x, "<= 2", !std::isnan(x) && x <= 2});
                named.push_back({"1 MB paste: kadlemor's CPU per byte (ns)", k * 1e6, nullptr, false});
                named.push_back({"1 MB paste: the floor's CPU per byte (ns)", f * 1e6, nullptr, false});
            }
        }
    }
    printAims("the largest cases against their aims", named);
    return 0;
}
