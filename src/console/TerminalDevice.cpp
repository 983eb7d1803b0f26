#include "console/TerminalDevice.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/SignalHandlers.h"
#include "console/SystemReason.h"

namespace kadlemor {
namespace {

constexpr int goneStatus = 128 + SIGHUP;

// No real terminal comes near it; a size set absurdly large by hand must not
// make the console's cell model exhaust the memory.
constexpr unsigned short largestSide = 4096;

std::string ttyReason(int error) { return "/dev/tty: " + systemReason(error); }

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

// TCSADRAIN and TCSAFLUSH wait for the output to drain, which a resize or
// the break key may interrupt.
int setSettings(int fd, int when, const termios& settings) {
    int result = 0;
    do {
        result = ::tcsetattr(fd, when, &settings);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

TerminalDevice::TerminalDevice(UniqueFd fd, const termios& found, TerminalIo& io,
                               TerminalSequences sequences)
    : fd_(std::move(fd)), found_(found), raw_(rawMode(found)), io_(io), sequences_(sequences) {}

std::unique_ptr<TerminalDevice> TerminalDevice::open(std::string& reason, TerminalIo& io,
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
    return std::unique_ptr<TerminalDevice>(new TerminalDevice(std::move(fd), found, io, sequences));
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
    write(sequences_.autowrapOff);
    return true;
}

void TerminalDevice::write(std::string_view bytes) {
    if (writeAll(io_, fd_.get(), bytes) == WriteEnd::gone) {
        gone();
    }
}

void TerminalDevice::restore(bool send, int when) {
    if (restored_) {
        return;
    }
    // A stop meanwhile would take the terminal back raw behind this.
    const sigset_t jobControl = SignalHandlers::jobControlSignals();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &jobControl, &before);
    // Lent, the terminal is the shell's, in the found settings already.
    if (armed_ != 0 && lent_ == 0) {
        if (send) {
            // Nothing more can be done for a failing terminal.
            (void)writeAll(io_, fd_.get(), sequences_.end);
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

// Only the foreground process group may set the terminal; in the background
// it belongs to the shell, and a stop caused by reading or writing it there
// must leave it alone.
bool TerminalDevice::ownsTerminal() const { return ::tcgetpgrp(fd_.get()) == ::getpgrp(); }

void TerminalDevice::emergencyRestore() {
    if (armed_ != 0 && lent_ == 0) {
        ::tcsetattr(fd_.get(), TCSANOW, &found_);
        (void)writeAll(io_, fd_.get(), sequences_.end);
    }
}

void TerminalDevice::lend() {
    if (armed_ != 0 && lent_ == 0 && ownsTerminal()) {
        ::tcsetattr(fd_.get(), TCSANOW, &found_);
        (void)writeAll(io_, fd_.get(), sequences_.end);
        lent_ = 1;
    }
}

bool TerminalDevice::takeBack() {
    if (armed_ == 0 || lent_ == 0 || !ownsTerminal()) {
        return false;
    }
    ::tcsetattr(fd_.get(), TCSANOW, &raw_);
    (void)writeAll(io_, fd_.get(), sequences_.autowrapOff);
    lent_ = 0;
    return true;
}

}  // namespace kadlemor
