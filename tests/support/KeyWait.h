#pragma once

// Whether a program on a pseudo-terminal sits in a key wait that only new
// input can end: blocked in ppoll without a timeout, no byte unread on its
// terminal, no signal pending that it lets in. Read from /proc (Linux); where
// it cannot be read the answer is no, and waits run to their deadlines.

#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace kadlemor::testing {

namespace keywait {

inline std::string procFile(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The call a process is blocked in: its number and first three arguments.
struct BlockedIn {
    long number = -1;
    std::string arguments[3];
};

inline BlockedIn blockedIn(pid_t pid) {
    BlockedIn call;
    std::istringstream in(procFile(pid, "syscall"));
    if (!(in >> call.number >> call.arguments[0] >> call.arguments[1] >> call.arguments[2])) {
        call.number = -1;
    }
    return call;
}

// A blocked signal stays pending and wakes nothing.
inline bool signalPending(pid_t pid) {
    std::istringstream status(procFile(pid, "status"));
    std::string line;
    unsigned long long pending = 0;
    unsigned long long blocked = 0;
    while (std::getline(status, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, colon);
        if (name == "SigPnd" || name == "ShdPnd" || name == "SigBlk") {
            const unsigned long long mask = std::strtoull(line.c_str() + colon + 1, nullptr, 16);
            (name == "SigBlk" ? blocked : pending) |= mask;
        }
    }
    return (pending & ~blocked) != 0;
}

inline std::optional<pid_t> onlyChild(pid_t pid) {
    std::istringstream in(procFile(pid, "task/" + std::to_string(pid) + "/children"));
    long child = 0;
    long other = 0;
    if (!(in >> child) || (in >> other)) {
        return std::nullopt;
    }
    return static_cast<pid_t>(child);
}

}  // namespace keywait

// The processor time a process has used so far, in clock ticks (user and
// system); -1 where it cannot be read.
inline long long cpuTicks(pid_t pid) {
    const std::string stat = keywait::procFile(pid, "stat");
    // The fields after the command name, which is in parentheses.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream in(stat.substr(close + 1));
    std::string field;
    long long user = 0;
    long long system = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) {
            user = std::atoll(field.c_str());
        } else if (i == 15) {
            system = std::atoll(field.c_str());
            return user + system;
        }
    }
    return -1;
}

// `pid` is the program, or a shell that waits for it as its only child;
// `terminal` is a descriptor of the program's terminal (the slave).
inline bool inKeyWaitOnly(pid_t pid, int terminal) {
#if defined(SYS_ppoll) && defined(SYS_wait4)
    int unread = 0;
    if (pid <= 0 || ::ioctl(terminal, FIONREAD, &unread) != 0 || unread != 0) {
        return false;
    }
    keywait::BlockedIn call = keywait::blockedIn(pid);
    if (call.number == SYS_wait4) {
        const std::optional<pid_t> child = keywait::onlyChild(pid);
        if (!child || keywait::signalPending(pid)) {
            return false;
        }
        pid = *child;
        call = keywait::blockedIn(pid);
    }
    // ppoll's third argument is its timeout: 0x0 for none.
    return call.number == SYS_ppoll && call.arguments[2] == "0x0" && !keywait::signalPending(pid);
#else
    (void)pid;
    (void)terminal;
    return false;
#endif
}

}  // namespace kadlemor::testing
