#include "terminal/TerminalDevice.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "terminal/SignalHandlers.h"
#include "posix/SystemReason.h"

namespace kadlemor {
namespace {

constexpr int goneStatus = 128 + SIGHUP;

// No real terminal comes near this, but a size set absurdly large by hand
// must not make the console's cell model exhaust the memory.
constexpr unsigned short largestSide = 4096;

std::string ttyReason(int error) { return "/dev/tty: " + systemReason(error); }

termios rawMode(const termios& found) {
    termios raw = found;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_lflag |= ISIG;
    // Enter must arrive as 13 and Ctrl-S and Ctrl-Q as plain bytes, and
    // nothing may strip the eighth bit that UTF-8 needs.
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

// The parts of the settings that raw mode sets.
bool sameMode(const termios& a, const termios& b) {
    const tcflag_t local = ECHO | ECHONL | ICANON | IEXTEN | ISIG;
    const tcflag_t input = ICRNL | INLCR | IGNCR | IXON | ISTRIP;
    return (a.c_lflag & local) == (b.c_lflag & local) && (a.c_iflag & input) == (b.c_iflag & input) &&
           (a.c_oflag & OPOST) == (b.c_oflag & OPOST) && a.c_cc[VMIN] == b.c_cc[VMIN] &&
           a.c_cc[VTIME] == b.c_cc[VTIME];
}

// TCSADRAIN and TCSAFLUSH wait for the output to drain, which a resize or
// the break key may interrupt. After the break key the wait is given up, as
// the terminal may never drain: the settings are set at once, and the keys
// TCSAFLUSH would have dropped are dropped by hand.
int setSettings(int fd, int when, const termios& settings) {
    for (;;) {
        if (::tcsetattr(fd, when, &settings) == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return -1;
        }
        if (when != TCSANOW && SignalHandlers::breakPending()) {
            if (when == TCSAFLUSH) {
                ::tcflush(fd, TCIFLUSH);
            }
            when = TCSANOW;
        }
    }
}

}  // namespace

TerminalDevice::TerminalDevice(UniqueFd fd, UniqueFd atOnce, const termios& found, SystemIo& io,
                               TerminalSequences sequences)
    : fd_(std::move(fd)),
      atOnce_(std::move(atOnce)),
      found_(found),
      raw_(rawMode(found)),
      io_(io),
      sequences_(sequences) {}

std::unique_ptr<TerminalDevice> TerminalDevice::open(std::string& reason, SystemIo& io,
                                                     TerminalSequences sequences) {
    UniqueFd fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        reason = ttyReason(errno);
        return nullptr;
    }
    termios found{};
    if (::tcgetattr(fd.get(), &found) != 0) {
        reason = ttyReason(errno);
        return nullptr;
    }
    // If this open fails, the endings still restore the settings; only the
    // end sequence cannot be sent.
    UniqueFd atOnce(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    return std::unique_ptr<TerminalDevice>(
        new TerminalDevice(std::move(fd), std::move(atOnce), found, io, sequences));
}

TerminalDevice::~TerminalDevice() { restore(true, TCSAFLUSH); }

ScreenSize TerminalDevice::size() const {
    ScreenSize size;  // 80 by 25
    winsize ws{};
    if (::ioctl(fd_.get(), TIOCGWINSZ, &ws) == 0) {
        if (ws.ws_col > 0) {
            size.columns = std::min(ws.ws_col, largestSide);
        }
        if (ws.ws_row > 0) {
            size.rows = std::min(ws.ws_row, largestSide);
        }
    }
    return size;
}

bool TerminalDevice::enterRaw(std::string& reason) {
    armed_ = 1;
    if (setSettings(fd_.get(), TCSADRAIN, raw_) != 0) {
        reason = ttyReason(errno);
        restore(false, TCSANOW);
        return false;
    }
    return true;
}

void TerminalDevice::write(std::string_view bytes) {
    if (stalled_) {
        writeAtOnce(bytes);
        return;
    }
    switch (writeAll(io_, fd_.get(), bytes, Interruption::retried, SignalHandlers::breakPending)) {
    case WriteEnd::complete:
        break;
    case WriteEnd::cut:
        stalled_ = true;
        break;
    case WriteEnd::failed:
        gone();
    }
}

void TerminalDevice::writeAtOnce(std::string_view bytes) {
    // A failure is ignored: a terminal that is gone is noticed by the next
    // read, and at the end it no longer matters.
    if (atOnce_) {
        (void)writeAll(io_, atOnce_.get(), bytes, Interruption::retried);
    }
}

void TerminalDevice::restore(bool send, int when) {
    if (restored_) {
        return;
    }
    // A stop during the restore would put raw mode back behind it, so the
    // job control signals wait until it is done.
    const sigset_t jobControl = SignalHandlers::jobControlSignals();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &jobControl, &before);
    // A lent terminal already belongs to the shell in the found settings,
    // so there is nothing to put back.
    if (armed_ != 0 && lent_ == 0) {
        if (send && !stalled_) {
            // A failing write is ignored, since nothing more can be done for
            // the terminal at this point.
            stalled_ = writeAll(io_, fd_.get(), sequences_.end,
                                Interruption::retried, SignalHandlers::breakPending) == WriteEnd::cut;
        }
        if (send && stalled_) {
            // The terminal is not reading. The screen output it has not
            // taken is dropped, so that the end sequence fits whole behind
            // what it has, and goes out at once.
            ::tcflush(fd_.get(), TCOFLUSH);
            writeAtOnce(sequences_.end);
        }
        if (stalled_ && when != TCSANOW) {
            // Waiting for a terminal that does not read to drain would never
            // end.
            if (when == TCSAFLUSH) {
                ::tcflush(fd_.get(), TCIFLUSH);
            }
            when = TCSANOW;
        }
        (void)setSettings(fd_.get(), when, found_);
    }
    restored_ = true;
    armed_ = 0;
    lent_ = 0;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void TerminalDevice::gone() {
    restore(false, TCSANOW);
    ::_exit(goneStatus);
}

// Only the foreground process group may set the terminal. In the background
// it belongs to the shell, and a stop caused by reading or writing it there
// must leave it alone.
bool TerminalDevice::ownsTerminal() const { return ::tcgetpgrp(fd_.get()) == ::getpgrp(); }

// The handlers run with every signal blocked, so a write here that waited
// for the terminal would hold off every ending too. So the screen output the
// terminal has not taken is dropped first: the end sequence then fits in
// the emptied queue and reaches the terminal whenever it reads again, and
// the write never waits.
void TerminalDevice::emergencyRestore() {
    if (armed_ != 0 && lent_ == 0) {
        // Both queues go: the screen output so that the end sequence fits,
        // and the keys typed ahead so that they do not spill into the shell
        // as a command line, as the normal end's flush keeps them out too.
        ::tcflush(fd_.get(), TCIOFLUSH);
        ::tcsetattr(fd_.get(), TCSANOW, &found_);
        writeAtOnce(sequences_.end);
    }
}

void TerminalDevice::lend() {
    if (armed_ != 0 && lent_ == 0 && ownsTerminal()) {
        ::tcsetattr(fd_.get(), TCSANOW, &found_);
        writeAtOnce(sequences_.end);
        lent_ = 1;
    }
}

// SIGSTOP cannot be caught, so nothing lent the terminal before it: the
// shell's own settings in force tell that it had the terminal meanwhile. A
// continue that followed no stop finds raw mode and changes nothing.
bool TerminalDevice::takeBack() {
    if (armed_ == 0 || !ownsTerminal()) {
        return false;
    }
    if (lent_ == 0) {
        termios now{};
        if (::tcgetattr(fd_.get(), &now) != 0 || sameMode(now, raw_)) {
            return false;
        }
    }
    ::tcsetattr(fd_.get(), TCSANOW, &raw_);
    lent_ = 0;
    return true;
}

}  // namespace kadlemor
