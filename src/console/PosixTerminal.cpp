// The controlling terminal. Bytes the terminal itself is sent (never the
// dialogue's text, which the console renders):
//
//   at open             ESC [ ? 7 l          autowrap off
//   startCursor, once   ESC [ 6 n  ESC [ c   cursor position, then device
//                                            attributes as the sentinel
//   at every end        ESC [ 0 m  ESC [ ? 7 h  ESC [ ? 25 h
//                       colours reset, autowrap on, cursor visible
//
// The settings found at open are put back on every way out: endProgram, a
// terminal that is gone, SIGTERM and SIGHUP (from their handler). A stop
// (SIGTSTP from outside, or SIGTTIN/SIGTTOU) lends the terminal to the shell
// in those settings with the end sequence; when the program is continued in
// the foreground, raw mode and autowrap off come back.

#include "console/PosixTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <optional>
#include <vector>

#include "console/KeyDecoder.h"

namespace kadlemor {
namespace {

constexpr char autowrapOff[] = "\x1b[?7l";
constexpr char startQuery[] = "\x1b[6n\x1b[c";
constexpr char endSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h";
constexpr int goneStatus = 128 + SIGHUP;

// The break key's flag: the SIGINT handler sets it, takeBreakRequest clears it.
volatile std::sig_atomic_t breakRequested = 0;

// What the signal handlers need to put the terminal back and to take it
// again. Filled in while no handler can see it (before `armed` is set); the
// handlers only read it.
struct EmergencyRestore {
    int fd = -1;
    termios saved{};
    termios raw{};
};
EmergencyRestore emergency;
volatile std::sig_atomic_t emergencyArmed = 0;
// Set while the program is stopped or continued in the background with the
// terminal given back in its found settings.
volatile std::sig_atomic_t terminalLent = 0;

extern "C" void onBreak(int) { breakRequested = 1; }

extern "C" void onEndSignal(int signalNumber) {
    if (emergencyArmed != 0) {
        ::tcsetattr(emergency.fd, TCSANOW, &emergency.saved);
        ssize_t ignored = ::write(emergency.fd, endSequence, sizeof endSequence - 1);
        (void)ignored;
    }
    ::_exit(128 + signalNumber);
}

// Async-signal-safe.
void writeFully(int fd, const char* bytes, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = ::write(fd, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

// Only the foreground process group may set the terminal; in the background
// it belongs to the shell, and a stop caused by reading or writing it there
// must leave it alone.
bool ownsTerminal() { return ::tcgetpgrp(emergency.fd) == ::getpgrp(); }

void takeTerminalBack() {
    if (emergencyArmed != 0 && terminalLent != 0 && ownsTerminal()) {
        ::tcsetattr(emergency.fd, TCSANOW, &emergency.raw);
        writeFully(emergency.fd, autowrapOff, sizeof autowrapOff - 1);
        terminalLent = 0;
    }
}

// SIGTSTP, SIGTTIN, SIGTTOU: the terminal back to the shell, then the stop
// itself by the default action. Execution goes on here once continued (or at
// once where the process group is orphaned and the kernel discards the stop).
extern "C" void onStopSignal(int signalNumber) {
    int error = errno;
    if (emergencyArmed != 0 && terminalLent == 0 && ownsTerminal()) {
        ::tcsetattr(emergency.fd, TCSANOW, &emergency.saved);
        writeFully(emergency.fd, endSequence, sizeof endSequence - 1);
        terminalLent = 1;
    }
    struct sigaction byDefault {};
    struct sigaction ours {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signalNumber, &byDefault, &ours);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    ::sigprocmask(SIG_BLOCK, &only, nullptr);
    ::sigaction(signalNumber, &ours, nullptr);
    takeTerminalBack();
    errno = error;
}

// Continued from outside the handler above (`bg` then `fg`).
extern "C" void onContinue(int) {
    int error = errno;
    takeTerminalBack();
    errno = error;
}

constexpr int jobControlSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

KeyDecoder::Millis monotonicNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<KeyDecoder::Millis>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The LC_CTYPE the environment names: LC_ALL, LC_CTYPE, LANG, the first set.
const char* environmentCtype() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "";
}

// Decided from the name alone: loading the locale would map its tables and
// the conversion cache for one answer the name already gives, and a name the
// system has not installed still says what the terminal speaks (en_US.UTF-8
// on a system that only has C.UTF-8). The codeset is the part after the dot,
// up to a modifier.
bool localeIsUtf8() {
    const char* name = environmentCtype();
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) {
        return false;
    }
    const char* codeset = dot + 1;
    const char* modifier = std::strchr(codeset, '@');
    const std::size_t length = modifier != nullptr ? static_cast<std::size_t>(modifier - codeset)
                                                   : std::strlen(codeset);
    return (length == 5 && ::strncasecmp(codeset, "UTF-8", 5) == 0) ||
           (length == 4 && ::strncasecmp(codeset, "UTF8", 4) == 0);
}

termios rawMode(const termios& found) {
    termios raw = found;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_lflag |= ISIG;
    // Enter must arrive as 13 and Ctrl-S/Ctrl-Q as bytes; nothing may strip
    // the eighth bit of UTF-8.
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VINTR] = 3;  // Ctrl-C is the break key
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
    raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
    return raw;
}

// No real terminal comes near it; a size set absurdly large by hand must not
// make the console's cell model exhaust the memory.
constexpr unsigned short largestSide = 4096;

ScreenSize querySize(int fd) {
    ScreenSize size;  // 80 by 25
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0) {
        if (ws.ws_col > 0) {
            size.columns = std::min(ws.ws_col, largestSide);
        }
        if (ws.ws_row > 0) {
            size.rows = std::min(ws.ws_row, largestSide);
        }
    }
    return size;
}

std::string systemReason(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

struct PosixTerminal::State {
    State(int descriptor, const termios& found, bool utf8Locale)
        : fd(descriptor), saved(found), utf8(utf8Locale), decoder(utf8Locale) {}

    enum class Wait : std::uint8_t { ready, timedOut, interrupted, again };

    // Waits until a byte can be read or `until` passes. With `breakWakes`,
    // a break request (pending already or arriving meanwhile) ends the wait.
    // SIGINT is blocked between the look at the flag and the wait, so a press
    // in that gap still wakes ppoll.
    Wait waitForInput(std::optional<KeyDecoder::Millis> until, bool breakWakes) {
        sigset_t onlyBreak;
        sigset_t before;
        sigemptyset(&onlyBreak);
        sigaddset(&onlyBreak, SIGINT);
        sigprocmask(SIG_BLOCK, &onlyBreak, &before);
        if (breakWakes && breakRequested != 0) {
            sigprocmask(SIG_SETMASK, &before, nullptr);
            return Wait::interrupted;
        }
        timespec limit{};
        timespec* limitPointer = nullptr;
        if (until) {
            KeyDecoder::Millis left = *until - monotonicNow();
            left = left < 0 ? 0 : left;
            limit.tv_sec = static_cast<time_t>(left / 1000);
            limit.tv_nsec = static_cast<long>((left % 1000) * 1000000);
            limitPointer = &limit;
        }
        sigset_t during = before;
        sigdelset(&during, SIGINT);
        pollfd request{fd, POLLIN, 0};
        int ready = ::ppoll(&request, 1, limitPointer, &during);
        int error = errno;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (ready < 0) {
            if (error == EINTR) {
                return breakWakes && breakRequested != 0 ? Wait::interrupted : Wait::again;
            }
            terminalGone();
        }
        if (ready == 0) {
            return Wait::timedOut;
        }
        if ((request.revents & POLLNVAL) != 0) {
            terminalGone();
        }
        // POLLIN, and also POLLHUP or POLLERR: the read tells which.
        return Wait::ready;
    }

    // Reads what has arrived and decodes it.
    void readAvailable() {
        std::uint8_t bytes[256];
        ssize_t count = ::read(fd, bytes, sizeof bytes);
        if (count == 0) {
            terminalGone();  // end of file: the terminal hung up
        }
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                return;  // the caller's loop looks at the break flag again
            }
            terminalGone();
        }
        KeyDecoder::Millis now = monotonicNow();
        for (ssize_t i = 0; i < count; ++i) {
            decoder.feed(bytes[i], now, events);
        }
        dispatch();
    }

    void settleTimeout() {
        decoder.timeout(monotonicNow(), events);
        dispatch();
    }

    // Keys join the queue in order; replies are noted, and late ones fall away.
    void dispatch() {
        for (const InputEvent& event : events) {
            switch (event.kind) {
            case InputEvent::Kind::key:
                keys.push_back(event.key);
                break;
            case InputEvent::Kind::cursorReport:
                reported = event.position;
                break;
            case InputEvent::Kind::deviceAttributes:
                attributesSeen = true;
                break;
            }
        }
        events.clear();
    }

    // The settings found at open, once; `send` adds the end sequence. A stop
    // meanwhile would take the terminal back raw behind this, so it waits.
    void restore(bool send, int when) {
        if (restored) {
            return;
        }
        sigset_t jobControl;
        sigset_t before;
        sigemptyset(&jobControl);
        for (int signalNumber : jobControlSignals) {
            sigaddset(&jobControl, signalNumber);
        }
        sigprocmask(SIG_BLOCK, &jobControl, &before);
        if (send) {
            std::size_t done = 0;
            constexpr std::size_t length = sizeof endSequence - 1;
            while (done < length) {
                ssize_t n = ::write(fd, endSequence + done, length - done);
                if (n > 0) {
                    done += static_cast<std::size_t>(n);
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else {
                    break;  // nothing more can be done for a failing terminal
                }
            }
        }
        ::tcsetattr(fd, when, &saved);
        restored = true;
        emergencyArmed = 0;
        terminalLent = 0;
        sigprocmask(SIG_SETMASK, &before, nullptr);
    }

    // A terminal that is gone ends the program as a hangup does: the
    // settings go back where the device still takes them, nothing is written.
    [[noreturn]] void terminalGone() {
        restore(false, TCSANOW);
        ::_exit(goneStatus);
    }

    int fd;
    termios saved;
    bool restored = false;
    ScreenSize size;
    bool utf8;
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    std::deque<Key> keys;

    bool startAsked = false;
    CellPosition start;
    std::optional<CellPosition> reported;
    bool attributesSeen = false;

    struct sigaction previousInt {};
    struct sigaction previousTerm {};
    struct sigaction previousHup {};
    // SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT as in jobControlSignals.
    struct sigaction previousJobControl[4] {};
};

PosixTerminal::PosixTerminal() = default;

std::unique_ptr<PosixTerminal> PosixTerminal::open(std::string& reason) {
    bool utf8 = localeIsUtf8();
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = systemReason("/dev/tty", errno);
        return nullptr;
    }
    termios found{};
    if (::tcgetattr(fd, &found) != 0) {
        reason = systemReason("/dev/tty", errno);
        ::close(fd);
        return nullptr;
    }

    std::unique_ptr<PosixTerminal> terminal(new PosixTerminal());
    terminal->state_ = std::make_unique<State>(fd, found, utf8);
    State& s = *terminal->state_;
    s.size = querySize(fd);

    termios raw = rawMode(found);
    emergency.fd = fd;
    emergency.saved = found;
    emergency.raw = raw;
    terminalLent = 0;
    emergencyArmed = 1;
    breakRequested = 0;

    struct sigaction action {};
    sigfillset(&action.sa_mask);
    action.sa_handler = onEndSignal;
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, &s.previousTerm);
    sigaction(SIGHUP, &action, &s.previousHup);
    // No SA_RESTART: a read blocked in the kernel must wake up for the break key.
    sigemptyset(&action.sa_mask);
    action.sa_handler = onBreak;
    sigaction(SIGINT, &action, &s.previousInt);
    // The job-control handlers restart what they interrupt: the raw mode
    // below, set from the background, stops the program until `fg` and then
    // goes through.
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(jobControlSignals); ++i) {
        int signalNumber = jobControlSignals[i];
        struct sigaction& previous = s.previousJobControl[i];
        sigaction(signalNumber, nullptr, &previous);
        if (signalNumber != SIGCONT && previous.sa_handler == SIG_IGN) {
            continue;  // a stop ignored by whoever started us stays ignored
        }
        action.sa_handler = signalNumber == SIGCONT ? onContinue : onStopSignal;
        sigaction(signalNumber, &action, nullptr);
    }

    if (::tcsetattr(fd, TCSADRAIN, &raw) != 0) {
        reason = systemReason("/dev/tty", errno);
        s.restore(false, TCSANOW);
        return nullptr;  // the destructor puts the handlers back
    }
    terminal->write(autowrapOff);
    return terminal;
}

PosixTerminal::~PosixTerminal() {
    if (!state_) {
        return;
    }
    State& s = *state_;
    s.restore(true, TCSAFLUSH);
    sigaction(SIGINT, &s.previousInt, nullptr);
    sigaction(SIGTERM, &s.previousTerm, nullptr);
    sigaction(SIGHUP, &s.previousHup, nullptr);
    for (std::size_t i = 0; i < std::size(jobControlSignals); ++i) {
        sigaction(jobControlSignals[i], &s.previousJobControl[i], nullptr);
    }
    ::close(s.fd);
}

ScreenSize PosixTerminal::size() const { return state_->size; }

TerminalTraits PosixTerminal::traits() const { return {state_->utf8, true, true}; }

bool PosixTerminal::takeResize(ScreenSize&, std::optional<CellPosition>&) { return false; }

bool PosixTerminal::takeResumed() { return false; }

CellPosition PosixTerminal::startCursor() {
    State& s = *state_;
    if (s.startAsked) {
        return s.start;
    }
    s.startAsked = true;
    s.start = CellPosition{1, s.size.rows};
    write(startQuery);
    KeyDecoder::Millis asked = monotonicNow();
    s.decoder.expectReplies(asked);
    KeyDecoder::Millis until = asked + KeyDecoder::replyWait;
    // Keys typed meanwhile are queued in order; a break press only sets the
    // flag, which the console acts on at its next point.
    while (!s.attributesSeen && monotonicNow() < until) {
        if (s.waitForInput(until, false) == State::Wait::ready) {
            s.readAvailable();
        }
    }
    if (s.reported) {
        s.start.column = s.reported->column > s.size.columns ? s.size.columns : s.reported->column;
        s.start.row = s.reported->row > s.size.rows ? s.size.rows : s.reported->row;
    }
    return s.start;
}

void PosixTerminal::write(std::string_view bytes) {
    State& s = *state_;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(s.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;  // the break flag is looked at by the console after the write
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd request{s.fd, POLLOUT, 0};
            if (::poll(&request, 1, -1) >= 0 || errno == EINTR) {
                continue;
            }
        }
        s.terminalGone();  // EIO, EPIPE or a write that moves nothing
    }
}

KeyResult PosixTerminal::readKey(Key& key) {
    State& s = *state_;
    for (;;) {
        if (!s.keys.empty()) {
            key = s.keys.front();
            s.keys.pop_front();
            return KeyResult::key;
        }
        switch (s.waitForInput(s.decoder.deadline(), true)) {
        case State::Wait::interrupted:
            return KeyResult::interrupted;
        case State::Wait::timedOut:
            s.settleTimeout();
            break;
        case State::Wait::ready:
            s.readAvailable();
            break;
        case State::Wait::again:
            break;
        }
    }
}

bool PosixTerminal::takeBreakRequest() {
    if (breakRequested == 0) {
        return false;
    }
    breakRequested = 0;
    return true;
}

void PosixTerminal::discardTypeahead() {
    State& s = *state_;
    ::tcflush(s.fd, TCIFLUSH);
    s.keys.clear();
    s.decoder.reset();
}

void PosixTerminal::restore() { state_->restore(true, TCSAFLUSH); }

void PosixTerminal::endProgram(int status) {
    // TCSAFLUSH: keys typed after the last read, and any late reply, must not
    // spill into the shell as a command line.
    state_->restore(true, TCSAFLUSH);
    ::_exit(status);
}

}  // namespace kadlemor
