// What an ending does with the spooler being fed. It runs as process 1 of a
// pid namespace of its own, so that a signal sent to a wrong process is seen
// here rather than reaching the system's own first process.

#include "posix/Leftovers.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace kadlemor {
namespace {

volatile std::sig_atomic_t firstProcessSignalled = 0;

extern "C" void onFirstProcessTerm(int) { firstProcessSignalled = 1; }

constexpr int stillRunning = 1;
constexpr int firstProcessTold = 2;
constexpr int noNamespace = 77;

// As process 1: a stand-in spooler noted, maybe forgotten, then an ending's
// tidying. Says which of the facts above hold.
int endingAsFirstProcess(bool forgotten) {
    const pid_t spooler = ::fork();
    if (spooler < 0) {
        return 70;
    }
    if (spooler == 0) {
        for (;;) {
            ::pause();
        }
    }
    struct sigaction action {};
    action.sa_handler = onFirstProcessTerm;
    ::sigaction(SIGTERM, &action, nullptr);
    Leftovers::noteChild(spooler);
    if (forgotten) {
        Leftovers::forgetChild();
    }
    Leftovers::tidyUp();
    Leftovers::endChild();
    int facts = 0;
    if (::waitpid(spooler, nullptr, WNOHANG) == 0) {
        facts |= stillRunning;
        ::kill(spooler, SIGKILL);
        ::waitpid(spooler, nullptr, 0);
    }
    return facts | (firstProcessSignalled != 0 ? firstProcessTold : 0);
}

TEST(Leftovers, OnlyASpoolerStillNotedIsToldToEnd) {
    struct Case {
        const char* what;
        bool forgotten;
        int facts;
    };
    const Case cases[] = {
        {"noted: ended", false, 0},
        {"forgotten once it is done: left alone, and no other process told", true, stillRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t outer = ::fork();
        ASSERT_GE(outer, 0);
        if (outer == 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) {
                std::_Exit(noNamespace);
            }
            const pid_t first = ::fork();
            if (first == 0) {
                std::_Exit(endingAsFirstProcess(c.forgotten));
            }
            int status = 0;
            if (first < 0 || ::waitpid(first, &status, 0) != first || !WIFEXITED(status)) {
                std::_Exit(71);
            }
            std::_Exit(WEXITSTATUS(status));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(outer, &status, 0), outer);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == noNamespace) {
            GTEST_SKIP() << "no pid namespace can be made here";
        }
        EXPECT_EQ(WEXITSTATUS(status), c.facts);
    }
}

}  // namespace
}  // namespace kadlemor
