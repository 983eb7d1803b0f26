/*
 * Runs a program on a pseudo-terminal with a VTerm beside it, so that a test can type bytes, wait,
 * and look at the screen, the cursor and the exit status. The constructor sets up the work
 * directory, the terminal and the VTerm before it starts the child. After that pump moves the
 * data: it reads the master, feed hands the bytes to output_ and the VTerm, and the VTerm's
 * answers gather in replies_ until flushReplies sends or delays them. The waiting methods repeat
 * pump, and most give up early when stuck sees no progress. A separate function runs a program on
 * pipes, with no terminal at all.
 */
#include "e2e/Harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/personality.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "support/KeyWait.h"
#include "support/Sgr.h"

extern char** environ;

namespace kadlemor::e2e {

namespace {

using Clock = std::chrono::steady_clock;

using testing::millisecondsLeft;

// A colour of the VTerm in the PC's numbering.
int paletteColour(VTerm* vterm, const VTermColor& colour) {
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        return testing::pcColour(colour.indexed.idx);
    }
    // An RGB colour: the palette entry it came from.
    VTermState* state = vterm_obtain_state(vterm);
    // The search goes upwards, so where several entries share one RGB value the lowest index is
    // the answer.
    for (int i = 0; i < 256; ++i) {
        VTermColor p;
        vterm_state_get_palette_color(state, i, &p);
        // The comparison below reads p.rgb, which holds meaningful values only once the entry is
        // in RGB form.
        vterm_state_convert_color_to_rgb(state, &p);
        if (p.rgb.red == colour.rgb.red && p.rgb.green == colour.rgb.green && p.rgb.blue == colour.rgb.blue) {
            return testing::pcColour(i);
        }
    }
    // No entry matches. The value differs from -1, which cell() uses for the default colour.
    return -2;
}

std::string makeWorkDir() {
    const char* base = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp. With TMPDIR=/var/tmp the pattern
    // becomes /var/tmp/kadlemor-e2e-XXXXXX.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kadlemor-e2e-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer that
    // ends in a null byte. The caller has to remove the directory.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    }
    return buffer.data();
}

// The parent's environment without anything that chooses the locale, the
// terminal type or the size, then ours.
std::vector<std::string> childEnvironment(const std::string& locale,
                                          const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view e(*entry);
        // "LC_" stands without an equals sign to catch the whole family, LC_ALL and LC_CTYPE
        // alike. "LANG=" does not match LANGUAGE=, so that one has a test of its own.
        if (e.starts_with("LANG=") || e.starts_with("LC_") || e.starts_with("LANGUAGE=") ||
            e.starts_with("TERM=") || e.starts_with("LINES=") || e.starts_with("COLUMNS=")) {
            continue;
        }
        env.emplace_back(e);
    }
    env.push_back("LANG=" + locale);
    env.push_back("LC_ALL=" + locale);
    env.push_back("TERM=xterm-256color");
    for (const std::string& entry : extra) {
        // An entry with a value replaces the variable: TERM=linux first erases the TERM set above,
        // then is added. An entry without an equals sign, such as HOME, only erases. Of two
        // entries with the same name the later one wins.
        const std::string name = entry.substr(0, entry.find('='));
        std::erase_if(env, [&](const std::string& e) { return e.substr(0, e.find('=')) == name; });
        if (entry.find('=') != std::string::npos) {
            env.push_back(entry);
        }
    }
    return env;
}

// The result points into the strings' own buffers, so the vector must outlive it and stay
// unchanged until exec. The null pointer at the end is what execve needs to find the end of the
// list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

// Only async-signal-safe calls from here to exec.
[[noreturn]] void execChild(const char* path, char* const* argv, char* const* envp,
                           const std::vector<int>& ignored = {},
                           const std::vector<std::pair<int, rlim_t>>& limits = {},
                           const std::vector<int>& blocked = {}, bool fixedAddresses = false) {
    // Address randomisation is decided at execve, and the personality set here carries over into
    // it. The exit code 125 keeps this failure apart from the 126 and 127 used for the other
    // steps.
    if (fixedAddresses && ::personality(ADDR_NO_RANDOMIZE) == -1) {
        ::_exit(125);
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // An ignored signal stays ignored across execve, so whatever the test runner ignores would
    // leak into the program. The loop must come before the one for the ignored list, which it
    // would otherwise undo. SIGKILL and SIGSTOP cannot be changed, and their failure here does not
    // matter.
    for (int s = 1; s < NSIG; ++s) {
        ::sigaction(s, &dfl, nullptr);
    }
    for (int s : ignored) {
        ::signal(s, SIG_IGN);
    }
    for (const auto& [resource, value] : limits) {
        // Soft and hard limit get the same value, so an unprivileged program cannot raise the
        // limit again.
        rlimit limit{value, value};
        ::setrlimit(static_cast<__rlimit_resource_t>(resource), &limit);
    }
    // The signal mask is inherited across execve too. It is replaced as a whole, so that the
    // program starts with the listed signals blocked and no others.
    sigset_t mask;
    sigemptyset(&mask);
    for (int s : blocked) {
        sigaddset(&mask, s);
    }
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::closefrom(3);
    ::execve(path, argv, envp);
    ::_exit(127);
}

// The first byte carries the length and the top bits, each further byte six bits more. U+20AC
// takes the three-byte branch: 0xE0 | 0x2 gives E2, 0x80 | 0x02 gives 82, and 0x80 | 0x2C gives
// AC.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Empty as long as the child has not ended; with block set the call waits for that end.
std::optional<ExitStatus> reap(pid_t pid, bool block) { return testing::lookAtChild(pid, block).ended; }

// The stand-in shell's part, in the session leader: the job forked into a
// process group of its own and made the foreground, then waited for, stops
// and all; its end becomes the stand-in's. Only async-signal-safe calls.
template <typename Exec>
[[noreturn]] void runAsJob(const Exec& exec) {
    const pid_t job = ::fork();
    if (job < 0) {
        ::_exit(126);
    }
    if (job == 0) {
        ::setpgid(0, 0);
        // Asked from outside the foreground, the terminal would stop the job.
        ::signal(SIGTTOU, SIG_IGN);
        // Standard error serves as the way to the terminal because the session's redirections
        // replace only descriptors 0 and 1. The foreground is set before exec, so the program
        // already has the terminal when its first instruction runs.
        if (::tcsetpgrp(STDERR_FILENO, ::getpid()) != 0) {
            ::_exit(126);
        }
        // The ignored SIGTTOU does not reach the program, because execChild puts the signals back
        // to their defaults and then ignores only those asked for.
        exec();
        ::_exit(127);
    }
    // Both sides set the group, so that neither waits for the other.
    ::setpgid(job, job);
    int status = 0;
    while (::waitpid(job, &status, 0) < 0) {
        if (errno != EINTR) {
            ::_exit(126);
        }
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        ::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::kill(::getpid(), signal);
        ::_exit(128 + signal);
    }
    ::_exit(WEXITSTATUS(status));
}

// The job under the stand-in shell once it runs the program (its image no
// longer this test's); -1 at the deadline.
pid_t startedJob(pid_t shell) {
    std::error_code ignored;
    // Between fork and execve the job still runs the test's own image. Its /proc link therefore
    // equals this one until the program has taken over.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    const auto deadline = Clock::now() + defaultTimeout;
    while (Clock::now() < deadline) {
        if (const std::optional<pid_t> job = testing::keywait::onlyChild(shell)) {
            std::error_code error;
            const auto image = std::filesystem::read_symlink("/proc/" + std::to_string(*job) + "/exe", error);
            // The link cannot be read if the job is gone or not ready to be looked at; the loop
            // then tries again until the deadline.
            if (!error && image != self) {
                return *job;
            }
        }
        ::usleep(1000);
    }
    return -1;
}

}  // namespace

std::string kadlemorBinary() {
#ifdef KADLEMOR_BINARY
    return KADLEMOR_BINARY;
#else
    return "kadlemor";
#endif
}

bool fixedAddressesPossible() {
    // The argument 0xffffffff asks for the current personality without changing it. The flag is
    // then set as a trial and the old value put back, so the calling process keeps its own
    // setting.
    const int current = ::personality(0xffffffff);
    if (current == -1 || ::personality(static_cast<unsigned long>(current) | ADDR_NO_RANDOMIZE) == -1) {
        return false;
    }
    ::personality(static_cast<unsigned long>(current));
    return true;
}

// A file that cannot be opened gives an empty string, not an error; programStopped relies on that
// for a process that is gone.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

PtySession::PtySession(SpawnOptions options)
    : columns_(options.columns),
      rows_(options.rows),
      answerQueries_(options.answerQueries),
      backgroundColour_(options.backgroundColour),
      replyDelay_(options.replyDelay) {
    std::string binary = options.binary.empty() ? kadlemorBinary() : options.binary;
    workDir_ = makeWorkDir();
    for (const auto& [name, content] : options.files) {
        // The files are in place before the child starts, and the child changes into this
        // directory, so the program finds them by their plain names.
        std::ofstream(workDir_ + "/" + name, std::ios::binary) << content;
    }

    testing::PtyOptions ptyOptions;
    ptyOptions.columns = columns_;
    ptyOptions.rows = rows_;
    ptyOptions.reportSize = options.reportSize;
    // With a non-blocking master a full input queue makes write fail with EAGAIN, which type
    // handles by going round again, where a blocking write could hang the test.
    ptyOptions.nonBlockingMaster = true;
    std::string reason;
    if (!pty_.open(ptyOptions, reason)) {
        throw std::runtime_error(reason);
    }
    // The adjustment comes before termiosAtStart_ is recorded, so termiosDifference reports what
    // changed after the start and not what the test itself asked for.
    if (options.adjustTermios) {
        termios t{};
        ::tcgetattr(pty_.slave(), &t);
        options.adjustTermios(t);
        ::tcsetattr(pty_.slave(), TCSANOW, &t);
    }
    ::tcgetattr(pty_.slave(), &termiosAtStart_);

    vterm_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vterm_, 1);
    // The callback is in place before anything is written to the VTerm, so no answer is lost. The
    // VTerm keeps the pointer to this object and hands it back with each call.
    vterm_output_set_callback(vterm_, &PtySession::onVTermOutput, this);
    screen_ = vterm_obtain_screen(vterm_);
    // The VTerm keeps a pointer to this table, so it must outlive the constructor. One table can
    // serve all sessions, since each session is passed separately as the user pointer.
    static const VTermParserCallbacks fallbacks = [] {
        VTermParserCallbacks callbacks{};
        callbacks.osc = &PtySession::onUnknownOsc;
        return callbacks;
    }();
    vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks, this);
    vterm_screen_reset(screen_, 1);
    // This goes straight to the VTerm: the screen shows it, but output_ does not hold it, because
    // the program did not write it.
    vterm_input_write(vterm_, options.screenBefore.data(), options.screenBefore.size());

    // Arguments and environment are built before the fork, because allocating memory in the child
    // is not async-signal-safe. The child works on its own copy of them, so they may go when the
    // constructor returns.
    std::vector<std::string> argStrings{binary};
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envStrings = childEnvironment(options.locale, options.environment);
    std::vector<char*> argv = pointers(argStrings);
    std::vector<char*> envp = pointers(envStrings);
    const std::string standardInput = options.standardInput;
    const std::string standardOutput = options.standardOutput;
    std::vector<int> ignoredSignals = options.ignoredSignals;
    if (options.ignoreHangup) {
        ignoredSignals.push_back(SIGHUP);
    }
    const std::vector<std::pair<int, rlim_t>> limits = options.limits;
    const std::vector<int> blockedSignals = options.blockedSignals;
    const bool fixedAddresses = options.fixedAddresses;
    const bool asJob = options.asJob;

    const std::string workDir = workDir_;
    pid_ = pty_.start([&] {
        // The change of directory comes first, so that relative paths for the redirections below
        // are taken from the work directory.
        if (::chdir(workDir.c_str()) != 0) {
            ::_exit(126);
        }
        if (!standardInput.empty()) {
            // The descriptor opened here stays open beside its copy at 0 until execChild closes
            // everything from 3 upwards.
            int in = ::open(standardInput.c_str(), O_RDONLY);
            if (in < 0 || ::dup2(in, 0) < 0) {
                ::_exit(126);
            }
        }
        if (!standardOutput.empty()) {
            int out = ::open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || ::dup2(out, 1) < 0) {
                ::_exit(126);
            }
        }
        const auto exec = [&] {
            execChild(binary.c_str(), argv.data(), envp.data(), ignoredSignals, limits, blockedSignals,
                      fixedAddresses);
        };
        if (asJob) {
            runAsJob(exec);
        }
        exec();
    }, reason, true, true);
    if (pid_ < 0) {
        throw std::runtime_error(reason);
    }
    if (asJob && (jobPid_ = startedJob(pid_)) < 0) {
        throw std::runtime_error("the stand-in shell started no job");
    }
}

PtySession::~PtySession() {
    // The job is not ours to reap; its stand-in is.
    if (jobPid_ > 0 && !exit_) {
        ::kill(jobPid_, SIGKILL);
    }
    pty_.kill();
    if (vterm_ != nullptr) {
        vterm_free(vterm_);
    }
    // The overload with an error code is used because a destructor must not throw; a directory
    // that cannot be removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(workDir_, ignored);
}

void PtySession::onVTermOutput(const char* bytes, std::size_t length, void* user) {
    // The bytes are only collected here. They are sent by flushReplies after the VTerm has
    // finished with its input, so no write to the terminal happens in the middle of parsing.
    static_cast<PtySession*>(user)->replies_.append(bytes, length);
}

// Called while the VTerm reads the program's output, so the answer joins the
// replies in the order of the queries.
int PtySession::onUnknownOsc(const char* command, std::size_t length, void* user) {
    auto* session = static_cast<PtySession*>(user);
    // OSC 11 with a question mark asks for the background colour. Returning 0 leaves the sequence
    // unhandled, so a session with no background colour set behaves like a terminal that does not
    // know the query.
    if (std::string_view(command, length) != "11;?" || session->backgroundColour_.empty()) {
        return 0;
    }
    session->replies_ += testing::backgroundReport(session->backgroundColour_);
    return 1;
}

void PtySession::feed(const char* bytes, std::size_t length) {
    // The raw bytes are kept as well as drawn. The growing size of output_ is also what stuck
    // takes as a sign of progress.
    output_.append(bytes, length);
    vterm_input_write(vterm_, bytes, length);
    flushReplies();
}

void PtySession::writeLocally(std::string_view bytes) {
    vterm_input_write(vterm_, bytes.data(), bytes.size());
    // The program did not write these bytes, so answers to queries in them must not reach it as
    // input.
    replies_.clear();
}

void PtySession::flushReplies() {
    if (replies_.empty()) {
        return;
    }
    std::string pending;
    // Emptying replies_ first means that answers are dropped, not saved up, when the session does
    // not answer or the master is closed.
    pending.swap(replies_);
    if (!answerQueries_ || pty_.master() < 0) {
        return;
    }
    if (replyDelay_.count() > 0) {
        // Each batch gets its own due time. As the delay is the same for each, the queue stays
        // sorted by time, and deliverDueReplies need only look at its front.
        delayedReplies_.emplace_back(Clock::now() + replyDelay_, std::move(pending));
        return;
    }
    writeAll(pending);
}

void PtySession::deliverDueReplies() {
    auto now = Clock::now();
    while (!delayedReplies_.empty() && delayedReplies_.front().first <= now) {
        std::string reply = std::move(delayedReplies_.front().second);
        delayedReplies_.erase(delayedReplies_.begin());
        writeAll(reply);
    }
}

void PtySession::writeAll(std::string_view bytes) {
    // Replies are short; the master's input buffer always has room for them
    // unless the program stopped reading, which the deadline catches.
    if (pty_.master() >= 0) {
        testing::writeWithin(pty_.master(), bytes, Clock::now() + defaultTimeout);
    }
}

bool PtySession::pump(std::chrono::milliseconds wait) {
    if (pty_.master() < 0) {
        return false;
    }
    deliverDueReplies();
    if (!delayedReplies_.empty()) {
        auto due = std::chrono::duration_cast<std::chrono::milliseconds>(
            delayedReplies_.front().first - Clock::now());
        // The wait is cut short at the next due reply: asked for 50 ms with a reply due in 20,
        // poll sleeps for 20. The lower bound of 0 matters because a negative timeout would make
        // poll wait without end.
        wait = std::max(std::chrono::milliseconds(0), std::min(wait, due));
    }
    pollfd p{pty_.master(), POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(wait.count()));
    // False means that nothing was read, not that the whole wait went by: it may have ended early
    // for a delayed reply, or the terminal may have hung up.
    if (r <= 0 || (p.revents & POLLIN) == 0) {
        return false;
    }
    // A bounded helping, so a program that writes without end cannot keep a
    // wait from looking at its deadline.
    return testing::readAvailable(
               pty_.master(), [&](std::string_view piece) { feed(piece.data(), piece.size()); }, 32)
        .any;
}

void PtySession::type(std::string_view bytes) {
    auto deadline = Clock::now() + defaultTimeout;
    while (!bytes.empty() && pty_.master() >= 0) {
        // Both directions are watched, because a program blocked on writing its output reads no
        // input. Reading while typing keeps the two from waiting for each other.
        pollfd p{pty_.master(), POLLIN | POLLOUT, 0};
        // Poll sleeps for 50 ms at the most, so the end of the program is noticed long before the
        // deadline.
        int r = ::poll(&p, 1, std::min(millisecondsLeft(deadline), 50));
        if (r <= 0) {
            // The input queue is full: the program reads no more.
            if (ended()) {
                throw std::runtime_error("type: the program has ended (" + exit_->describe() +
                                         ")" + screenDump());
            }
            if (Clock::now() >= deadline) {
                throw std::runtime_error("type: the program takes no more input" + screenDump());
            }
            continue;
        }
        if (p.revents & POLLIN) {
            pump(0ms);
        }
        if (p.revents & POLLOUT) {
            // Small pieces, so the program's output is read in between.
            std::size_t piece = bytes.size() < 64 ? bytes.size() : 64;
            ssize_t n = ::write(pty_.master(), bytes.data(), piece);
            // A write may take only part of the piece; the rest stays in bytes for the next round.
            // EAGAIN and EINTR lose nothing and just lead to another round.
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                throw std::runtime_error("type: " + std::string(std::strerror(errno)));
            }
        }
        if ((p.revents & (POLLERR | POLLHUP)) != 0 && (p.revents & POLLOUT) == 0) {
            throw std::runtime_error("type: the terminal is hung up");
        }
    }
    pump(0ms);
}

// Unlike type, this reads nothing meanwhile, so the program's output stays in the terminal and the
// screen does not change.
void PtySession::typeUnread(std::string_view bytes) {
    if (pty_.master() >= 0 && !testing::writeWithin(pty_.master(), bytes, Clock::now() + defaultTimeout)) {
        throw std::runtime_error("typeUnread: the program takes no more input (" +
                                 std::string(std::strerror(errno)) + ")");
    }
}

void PtySession::pause(std::chrono::milliseconds duration) {
    auto deadline = Clock::now() + duration;
    while (Clock::now() < deadline) {
        // One pump may return early, on output or for a delayed reply, so the loop goes on until
        // the time is up. Output is drawn and queries are answered during the pause.
        pump(std::chrono::milliseconds(millisecondsLeft(deadline)));
    }
}

bool PtySession::waitsForKey() const {
    // A delayed reply still to come will wake the program, so a key wait does not count while one
    // is queued.
    if (pid_ <= 0 || exit_ || pty_.master() < 0 || !delayedReplies_.empty()) {
        return false;
    }
    pollfd p{pty_.master(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 0 && testing::inKeyWaitOnly(pid_, pty_.slave());
}

// The method changes nothing in the session. What it must remember between looks lives in the
// caller's Watch, so each wait begins with a fresh one.
bool PtySession::stuck(Watch& watch) const {
    const Clock::time_point now = Clock::now();
    // Half a second of a key wait seen again and again: not a moment
    // between a byte typed and its arrival.
    if (!waitsForKey()) {
        watch.waiting = false;
    } else if (!watch.waiting) {
        watch.waiting = true;
        watch.since = now;
    } else if (now - watch.since >= 500ms) {
        return true;
    }
    // A whole second of processor time in a second of waiting, and not a
    // byte written: a loop that never ends (the program never computes for
    // long without showing it).
    if (watch.cpuAtStart < 0 || output_.size() != watch.outputAtStart) {
        // The window starts again with each new output, and a negative cpuAtStart means that none
        // has begun.
        watch.windowStart = now;
        watch.cpuAtStart = testing::cpuTicks(programPid());
        watch.outputAtStart = output_.size();
    } else if (now - watch.windowStart >= 1s) {
        const long long ticks = testing::cpuTicks(programPid()) - watch.cpuAtStart;
        const long perSecond = ::sysconf(_SC_CLK_TCK);
        // Nine tenths leaves room for other load on the machine. At 100 ticks a second, 90 ticks
        // used since the window began are enough.
        if (perSecond > 0 && ticks >= perSecond * 9 / 10) {
            return true;
        }
        watch.windowStart = now;
        watch.cpuAtStart = testing::cpuTicks(programPid());
    }
    return false;
}

::testing::AssertionResult PtySession::waitFor(const std::function<bool()>& done,
                                               std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    Watch watch;
    // Output already waiting is read before the first test of the condition, so a screen that is
    // there by now succeeds at once.
    pump(0ms);
    while (!done()) {
        // Once the program has ended, its last output read in is all there is.
        if (ended()) {
            // ended() has just read the last output, which may be what makes the condition true,
            // so it is tested once more before failing.
            if (done()) {
                return ::testing::AssertionSuccess();
            }
            return ::testing::AssertionFailure()
                   << "the program ended (" << exit_->describe() << ") first" << screenDump();
        }
        if (pty_.master() < 0) {
            return ::testing::AssertionFailure() << "the terminal is closed" << screenDump();
        }
        if (Clock::now() >= deadline) {
            return ::testing::AssertionFailure()
                   << "not there after " << timeout.count() << " ms" << screenDump();
        }
        if (stuck(watch)) {
            return ::testing::AssertionFailure()
                   << "the program waits for a key, or spins, and shows nothing more" << screenDump();
        }
        // The wait is split into steps of 50 ms at most, so that the end of the program and a lack
        // of progress are seen in time. Output read here restarts the count of the key wait.
        if (pump(std::chrono::milliseconds(std::min(millisecondsLeft(deadline), 50)))) {
            watch.waiting = false;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PtySession::waitForText(std::string_view text,
                                                   std::chrono::milliseconds timeout) {
    // The rows are joined by newlines and have lost their trailing spaces, so a text that runs
    // over two rows must contain the newline to be found.
    return waitFor([&] { return screenText().find(text) != std::string::npos; }, timeout);
}

void PtySession::settle(std::chrono::milliseconds quiet) {
    // Settled means that one pump of the quiet time brought no output. The deadline ends the loop
    // for a program that keeps writing.
    auto deadline = Clock::now() + defaultTimeout;
    // Delayed replies still to come count as output.
    while ((pump(quiet) || !delayedReplies_.empty()) && Clock::now() < deadline) {
    }
}

std::string PtySession::row(int n) const {
    std::string text;
    std::size_t kept = 0;
    for (int c = 1; c <= columns_; ++c) {
        CellAttributes a = cell(c, n);
        text += a.text;
        if (a.text != " ") {
            // The length up to the last cell that is not a space, in bytes and not columns. Cells
            // "a", " ", "b", " " give a kept length of 3, so the row reads "a b" and inner spaces
            // stay.
            kept = text.size();
        }
    }
    text.resize(kept);
    return text;
}

std::string PtySession::screenText() const {
    std::string text;
    for (int r = 1; r <= rows_; ++r) {
        if (r > 1) {
            text += '\n';
        }
        text += row(r);
    }
    return text;
}

std::string PtySession::screenDump() const {
    const Cursor at = cursor();
    std::string text = "\n--- screen (cursor " + std::to_string(at.column) + "," +
                       std::to_string(at.row) + ") ---\n";
    for (int r = 1; r <= rows_; ++r) {
        if (r < 10) {
            text += ' ';
        }
        text += std::to_string(r);
        text += '|';
        text += row(r);
        text += '\n';
    }
    return text;
}

int PtySession::findRow(std::string_view text) const {
    for (int r = 1; r <= rows_; ++r) {
        if (row(r).find(text) != std::string::npos) {
            return r;
        }
    }
    // Rows count from 1, so 0 is free to mean that the text was not found.
    return 0;
}

CellAttributes PtySession::cell(int column, int row) const {
    CellAttributes result;
    VTermScreenCell c{};
    // Callers count from 1 with the column first, the VTerm from 0 with the row first: column 5,
    // row 2 becomes {1, 4}.
    VTermPos pos{row - 1, column - 1};
    if (!vterm_screen_get_cell(screen_, pos, &c)) {
        result.text.assign(1, ' ');
        return result;
    }
    // One cell may hold a base character followed by combining ones; a zero ends the list unless
    // the array is full.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
        appendUtf8(result.text, c.chars[i]);
    }
    // A cell with no character reads as a space, so row() trims it just like a space the program
    // wrote.
    if (result.text.empty()) {
        result.text.assign(1, ' ');
    }
    result.blink = c.attrs.blink != 0;
    result.backgroundDefault = VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
    result.foreground = VTERM_COLOR_IS_DEFAULT_FG(&c.fg) ? -1 : paletteColour(vterm_, c.fg);
    result.background = result.backgroundDefault ? -1 : paletteColour(vterm_, c.bg);
    return result;
}


Cursor PtySession::cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return Cursor{pos.col + 1, pos.row + 1};
}

bool PtySession::ended() {
    if (exit_) {
        return true;
    }
    if (pid_ <= 0) {
        return false;
    }
    // A child can be reaped only once, so the status is kept in exit_ and later calls return from
    // the test above. The last output is read before this returns true, so a caller can trust the
    // screen to be final.
    exit_ = pty_.reap(false);
    if (!exit_) {
        return false;
    }
    readLastOutput();
    return true;
}

void PtySession::readLastOutput() {
    // What the program wrote before its end is still in the master, or on
    // its way there: the kernel hands a pty's bytes over a moment later.
    while (pump(10ms)) {
    }
}

std::optional<ExitStatus> PtySession::waitExit(std::chrono::milliseconds timeout) {
    if (ended()) {
        return exit_;
    }
    Watch watch;
    // A program in a key wait with nothing to read, or in an endless loop,
    // does not end.
    exit_ = pty_.waitExit(Clock::now() + timeout, [&] {
        if (stuck(watch)) {
            return false;
        }
        // Reading lets a program that is blocked on its output go on to its end. With the master
        // closed pump returns at once, and the sleep keeps the loop from spinning.
        if (pty_.master() >= 0) {
            pump(10ms);
        } else {
            ::usleep(10000);
        }
        return true;
    });
    if (exit_) {
        readLastOutput();
    }
    return exit_;
}

std::optional<ExitStatus> PtySession::waitExitUnread(std::chrono::milliseconds timeout) {
    if (!exit_) {
        // Nothing is read while waiting, so the program must end with its output still in the
        // terminal. What is left there is taken up afterwards.
        exit_ = pty_.waitExit(Clock::now() + timeout, [] {
            ::usleep(5000);
            return true;
        });
    }
    while (pump(0ms)) {
    }
    return exit_;
}

void PtySession::sendSignal(int signal) {
    if (jobPid_ <= 0) {
        pty_.signal(signal);
    } else if (!exit_) {
        ::kill(jobPid_, signal);
    }
}

bool PtySession::programStopped() const {
    const std::string stat = readFile("/proc/" + std::to_string(programPid()) + "/stat");
    // The program's name stands in parentheses and may itself contain spaces or a closing one, so
    // the last one is sought. In "12 (a) b) T 1" the state letter is two characters after it. T is
    // stopped by a signal, t by a tracer.
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() &&
           (stat[close + 2] == 'T' || stat[close + 2] == 't');
}

bool PtySession::setTermios(const termios& settings) {
    return pty_.slave() >= 0 && ::tcsetattr(pty_.slave(), TCSANOW, &settings) == 0;
}

void PtySession::stopOutput() {
    if (pty_.slave() >= 0) {
        ::tcflow(pty_.slave(), TCOOFF);
    }
}

namespace {

// The state letter of the process in /proc ('T' when stopped), or 0.
char processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const std::size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() ? line[paren + 2] : '\0';
}

}  // namespace

void PtySession::fillOutputQueue() {
    // A write blocked on the full queue holds the terminal's write lock, so
    // the program is stopped meanwhile; once continued it takes up its write.
    const auto until = Clock::now() + defaultTimeout;
    ::kill(pid_, SIGSTOP);
    // SIGSTOP takes effect a moment after kill returns, so the state is polled until the program
    // has really stopped.
    while (processState(pid_) != 'T' && Clock::now() < until) {
        ::usleep(1000);
    }
    const int fd = pty_.slave();
    const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
    // Non-blocking, the write fails when the queue is full instead of hanging the test. The flag
    // belongs to the open terminal, not to this descriptor number alone, so it is put back before
    // the program goes on.
    if (flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
        const char nul = 0;
        // The loop ends at the first byte not taken; the bound of 1048576 ends it even if the
        // queue keeps draining.
        for (int i = 0; i < (1 << 20) && ::write(fd, &nul, 1) == 1; ++i) {
        }
        ::fcntl(fd, F_SETFL, flags);
    }
    ::kill(pid_, SIGCONT);
    // The method returns once the program is seen to run again, so the caller does not take it for
    // stopped. Both waits share one deadline.
    while (processState(pid_) == 'T' && Clock::now() < until) {
        ::usleep(1000);
    }
}

void PtySession::closeMaster() { pty_.closeMaster(); }

void PtySession::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    // The VTerm gets the new size before the terminal does, so output drawn for the new size does
    // not meet a screen of the old one.
    vterm_set_size(vterm_, rows_, columns_);
    pty_.resize(columns_, rows_);
}

bool PtySession::currentTermios(termios& out) const {
    return pty_.slave() >= 0 && ::tcgetattr(pty_.slave(), &out) == 0;
}

std::string PtySession::takeUnreadInput() {
    // The bytes are taken out of the terminal's input queue, so the program will not see them
    // afterwards.
    std::string left;
    termios now{};
    if (!currentTermios(now)) {
        return left;
    }
    // Out of canonical mode a line begun is readable too; no wait.
    termios raw = now;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    // With both values zero a read on an empty queue returns 0 at once, and that ends the loop
    // below.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(pty_.slave(), TCSANOW, &raw) != 0) {
        return left;
    }
    char bytes[256];
    ssize_t n = 0;
    while ((n = ::read(pty_.slave(), bytes, sizeof bytes)) > 0) {
        left.append(bytes, static_cast<std::size_t>(n));
    }
    ::tcsetattr(pty_.slave(), TCSANOW, &now);
    return left;
}

// An empty result means that the settings compared are the same as at the start, so a test can
// check for an empty string and print the rest as the reason.
std::string PtySession::termiosDifference() const {
    termios now{};
    if (!currentTermios(now)) {
        return "the terminal's settings cannot be read: " + std::string(std::strerror(errno));
    }
    std::ostringstream diff;
    auto flags = [&](const char* name, tcflag_t before, tcflag_t after) {
        if (before != after) {
            // Hexadecimal sticks to the stream, so decimal is set again for the control characters
            // below. ECHO switched off might read "c_lflag 8a3b -> 8a33; ".
            diff << name << " " << std::hex << before << " -> " << after << std::dec << "; ";
        }
    };
    flags("c_iflag", termiosAtStart_.c_iflag, now.c_iflag);
    flags("c_oflag", termiosAtStart_.c_oflag, now.c_oflag);
    flags("c_cflag", termiosAtStart_.c_cflag, now.c_cflag);
    flags("c_lflag", termiosAtStart_.c_lflag, now.c_lflag);
    for (int i = 0; i < NCCS; ++i) {
        if (termiosAtStart_.c_cc[i] != now.c_cc[i]) {
            // The casts print numbers; a control character is an unsigned char and would go into
            // the stream as a raw byte.
            diff << "c_cc[" << i << "] " << int(termiosAtStart_.c_cc[i]) << " -> "
                 << int(now.c_cc[i]) << "; ";
        }
    }
    return diff.str();
}

DetachedRun runWithoutTerminal(const std::string& binaryPath, const std::vector<std::string>& args,
                               std::chrono::milliseconds timeout) {
    std::string binary = binaryPath.empty() ? kadlemorBinary() : binaryPath;
    std::string workDir = makeWorkDir();
    int out[2];
    int err[2];
    // Close-on-exec removes the original pipe ends at execve, while the copies made by dup2 do not
    // carry the flag and stay open as 1 and 2.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    }
    std::vector<std::string> argStrings{binary};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings = childEnvironment("C.UTF-8");
    std::vector<char*> argv = pointers(argStrings);
    std::vector<char*> envp = pointers(envStrings);

    pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    }
    if (pid == 0) {
        ::setsid();
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (::chdir(workDir.c_str()) != 0) {
            ::_exit(126);
        }
        execChild(binary.c_str(), argv.data(), envp.data());
    }
    ::close(out[1]);
    ::close(err[1]);

    // The parent has closed its own write ends above. If it still held them, the reads below would
    // not come to the end of the data when the child exits.
    DetachedRun run;
    auto deadline = Clock::now() + timeout;
    // Both pipes are watched together, since a program blocked on a full one would not finish
    // while only the other was being read.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.standardOutput, &run.standardError};
    int open = 2;
    while (open > 0 && Clock::now() < deadline) {
        if (::poll(fds, 2, millisecondsLeft(deadline)) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up counts as well as data: the read then takes what is left, and a later one
            // returns 0 and closes the pipe.
            if (fds[i].fd >= 0 && fds[i].revents != 0) {
                char buffer[4096];
                ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    ::close(fds[i].fd);
                    // Poll passes over negative descriptors, so a closed pipe drops out while the
                    // array keeps its two places and sinks still matches by index.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    for (auto& f : fds) {
        if (f.fd >= 0) {
            ::close(f.fd);
        }
    }
    std::optional<ExitStatus> status;
    // The pipes may close before the process ends, or the deadline may come first, so the status
    // is polled separately under the same deadline.
    while (!(status = reap(pid, false)) && Clock::now() < deadline) {
        ::usleep(10000);
    }
    // Recorded before the kill below, so that finished tells an end of the program's own from one
    // forced at the deadline, even though status is filled in for both.
    run.finished = status.has_value();
    if (!status) {
        ::kill(pid, SIGKILL);
        status = reap(pid, true);
    }
    run.status = status.value_or(ExitStatus{});
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
    return run;
}

}  // namespace kadlemor::e2e
