#pragma once

#include <string_view>

namespace kadlemor {

// The signal dispositions the run relies on, whatever the parent left:
// SIGPIPE and SIGXFSZ ignored, so a spooler that quits early or a file-size
// limit makes a write fail (and be told) instead of ending the program;
// SIGCHLD at its default, since an inherited "ignore" would lose the
// spooler's exit status; and no signal blocked.
void prepareProcess();

// Writes the text to standard output and returns 0. Where it cannot be
// written (a closed pipe, a full disk) it says so in one line on standard
// error and returns 1.
int printText(std::string_view text);

// Writes "kadlemor: " and the text as one line on standard error. It
// allocates nothing, so it also serves when the memory has run out.
void tellFailure(std::string_view text);

}  // namespace kadlemor
