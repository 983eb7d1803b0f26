// Preloaded into the program by the result file's tests: a stand-in for
// fsync(2) that tells what is flushed and can hold a flush up, so that a
// signal can be sent while the result file is being written. Built as a
// module of its own, outside the test binary.
//
//   KADLEMOR_FSYNC_LOG    a file that gets one line per flush: "file" or
//                         "directory"
//   KADLEMOR_FSYNC_HOLD   set: a file's flush first waits a minute (a
//                         signal cuts the wait short), after the line is
//                         written

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat info {};
    const bool directory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    if (const char* log = std::getenv("KADLEMOR_FSYNC_LOG")) {
        const int out = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const char* line = directory ? "directory\n" : "file\n";
        if (out >= 0) {
            const ssize_t ignored = ::write(out, line, std::strlen(line));
            (void)ignored;
            ::close(out);
        }
    }
    if (!directory && std::getenv("KADLEMOR_FSYNC_HOLD") != nullptr) {
        timespec minute{60, 0};
        ::nanosleep(&minute, nullptr);
    }
    return real(fd);
}
