/*
 * Runs a child process on a pseudo-terminal and lets the parent play the terminal. Pty::open makes
 * the pair and sets its size, start forks the child onto the slave side, and the free functions
 * move bytes over a descriptor within a deadline. The child's end is collected through wait4,
 * after which pid_ becomes -1, so no later signal can hit a process that has reused the number.
 */
#include "support/Pty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kadlemor::testing {

double ChildExit::cpuSeconds() const {
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string ChildExit::describe() const {
    return exited ? "exit code " + std::to_string(code) : "killed by signal " + std::to_string(signal);
}

// Without block, a child with nothing to report gives an untouched look. Stops show up only for a
// traced child or with WUNTRACED in flags.
ChildLook lookAtChild(pid_t pid, bool block, int flags) {
    ChildLook look;
    int status = 0;
    rusage usage{};
    pid_t r;
    do {
        r = ::wait4(pid, &status, flags | (block ? 0 : WNOHANG), &usage);
    } while (r < 0 && errno == EINTR);
    // No such child to wait for, for instance because its end was collected before.
    if (r < 0) {
        look.gone = true;
        return look;
    }
    if (r != pid) {
        return look;
    }
    if (WIFSTOPPED(status)) {
        look.stopSignal = WSTOPSIG(status);
        // The raw status is kept too, as the stop signal is only part of it.
        look.status = status;
        return look;
    }
    ChildExit end;
    end.usage = usage;
    if (WIFEXITED(status)) {
        end.exited = true;
        end.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
        end.coreDumped = WCOREDUMP(status);
    }
    look.ended = end;
    return look;
}

std::string cursorReport(int row, int column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
}

std::string backgroundReport(std::string_view colour) {
    return "\x1b]11;" + std::string(colour) + "\x1b\\";
}

int millisecondsLeft(PtyClock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - PtyClock::now());
    // A negative timeout would make poll wait for ever, so a passed deadline becomes 0. Fractions
    // are dropped: 0.9 ms left also gives 0.
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

bool readableWithin(int fd, PtyClock::time_point deadline) {
    pollfd p{fd, POLLIN, 0};
    // A hang-up counts as readable too; the read that follows tells the difference.
    return ::poll(&p, 1, millisecondsLeft(deadline)) > 0;
}

// Stops after `most` successful reads, so a child that keeps writing cannot hold the caller. The
// descriptor should be non-blocking, or the read after the last byte waits.
ReadResult readAvailable(int fd, const std::function<void(std::string_view)>& piece, int most) {
    ReadResult result;
    char buffer[8192];
    for (int reads = 0; reads < most;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            piece(std::string_view(buffer, static_cast<std::size_t>(n)));
            result.any = true;
            ++reads;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // On Linux a master reports EIO once no slave descriptor is open.
        result.hungUp = n == 0 || errno == EIO;
        break;  // EAGAIN: drained
    }
    return result;
}

bool readOnceWithin(int fd, std::string& into, PtyClock::time_point deadline) {
    if (fd < 0 || !readableWithin(fd, deadline)) {
        return false;
    }
    char bytes[1024];
    ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n <= 0) {
        return false;
    }
    into.append(bytes, static_cast<std::size_t>(n));
    return true;
}

// A false result may come after part of the bytes has gone out. The deadline is looked at only
// when a write makes no progress, and it needs a non-blocking descriptor to take effect.
bool writeWithin(int fd, std::string_view bytes, PtyClock::time_point deadline) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        if (PtyClock::now() > deadline) {
            return false;
        }
        // Short waits of 10 ms bring the loop back to the deadline check.
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
    return true;
}

Pty::~Pty() {
    // The child is killed and collected first, so it never lives to see its terminal hang up.
    kill();
    closeMaster();
    if (slave_ >= 0) {
        ::close(slave_);
    }
}

// After a failure the descriptors opened so far stay in the object, and the destructor closes
// them. O_NOCTTY keeps the terminal from becoming the parent's own.
bool Pty::open(const PtyOptions& options, std::string& reason) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        reason = "posix_openpt: " + std::string(std::strerror(errno));
        return false;
    }
    slaveName_ = ::ptsname(master_);
    // A slave held by the parent keeps the master from hanging up when the child closes its side.
    if (options.holdSlave) {
        slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) {
            reason = "open " + slaveName_ + ": " + std::strerror(errno);
            return false;
        }
    }
    // A size of 0 by 0 is how a terminal says that its size is unknown.
    if (!resize(options.reportSize ? options.columns : 0, options.reportSize ? options.rows : 0)) {
        reason = "TIOCSWINSZ: " + std::string(std::strerror(errno));
        return false;
    }
    if (options.nonBlockingMaster) {
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

pid_t Pty::start(const std::function<void()>& child, std::string& reason, bool controlling,
                 bool standardStreams) {
    // Unflushed stdio buffers would be copied by the fork and could be written twice.
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
        reason = "fork: " + std::string(std::strerror(errno));
        return -1;
    }
    if (pid_ == 0) {
        ::close(master_);
        if (slave_ >= 0) {
            ::close(slave_);
        }
        ::setsid();
        // Only a session leader without a controlling terminal can take one, hence setsid before
        // this. Failure ends the child with code 126.
        if (controlling) {
            int tty = ::open(slaveName_.c_str(), O_RDWR);
            if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) {
                ::_exit(126);
            }
            if (standardStreams) {
                ::dup2(tty, 0);
                ::dup2(tty, 1);
                ::dup2(tty, 2);
                // If the parent ran with a standard stream closed, tty may itself be 0, 1 or 2 and
                // must stay open.
                if (tty > 2) {
                    ::close(tty);
                }
            }
        }
        // The child never returns into the caller's code: if the function comes back, it exits
        // with 0.
        child();
        ::_exit(0);
    }
    return pid_;
}

bool Pty::resize(int columns, int rows) const {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    return ::ioctl(master_, TIOCSWINSZ, &size) == 0;
}

void Pty::signal(int number) const {
    // kill with -1 would signal every process it is allowed to reach.
    if (pid_ > 0) {
        ::kill(pid_, number);
    }
}

void Pty::closeMaster() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

bool Pty::childEnded() const {
    siginfo_t info{};
    // WNOWAIT leaves the end to be collected later. With no ended child waitid also returns 0, but
    // si_pid stays 0.
    return pid_ > 0 && ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
}

ChildLook Pty::look(bool block, int flags) {
    if (pid_ <= 0) {
        ChildLook none;
        none.gone = true;
        return none;
    }
    ChildLook look = lookAtChild(pid_, block, flags);
    // A stopped child is still there, so its pid is kept.
    if (look.ended || look.gone) {
        pid_ = -1;
    }
    return look;
}

// Reaping comes before the deadline check, so a child that has already ended is returned even when
// time is up. `meanwhile` sets the pace of the loop, which has no pause of its own, and ends it by
// returning false.
std::optional<ChildExit> Pty::waitExit(PtyClock::time_point deadline, const std::function<bool()>& meanwhile) {
    for (;;) {
        if (std::optional<ChildExit> end = reap(false)) {
            return end;
        }
        if (pid_ <= 0 || PtyClock::now() >= deadline || !meanwhile()) {
            return std::nullopt;
        }
    }
}

void Pty::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // SIGKILL cannot be caught or ignored, so there is an end to collect, and no zombie stays
        // behind.
        reap(true);
    }
}

}  // namespace kadlemor::testing
