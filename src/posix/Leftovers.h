#pragma once

#include <sys/types.h>

namespace kadlemor {

// What the run leaves behind should an ending signal or a crash cut it
// short: the temporary result file being written and the spooler being fed.
// The channels note them while they exist, and an ending handler tidies
// them up before the program goes. The record belongs to the process, so
// it is kept whether or not any handler is installed.
class Leftovers {
public:
    Leftovers() = delete;

    // The temporary file is a name in the directory `directory`, which stays
    // open meanwhile. A name too long to keep is not noted at all.
    static void noteTemporaryFile(int directory, const char* name);
    static void forgetTemporaryFile();
    static void noteChild(pid_t child);
    static void forgetChild();

    // Both are async-signal-safe. `tidyUp` removes the temporary file and
    // sends the child SIGTERM, and waits for nothing; `endChild` then gives
    // the child a moment to end and sends SIGKILL where it has not, so that
    // no spooler outlives the program. An ending that must not wait on the
    // terminal does what it needs of it in between.
    static void tidyUp();
    static void endChild();
};

}  // namespace kadlemor
