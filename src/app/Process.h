#pragma once

#include <string_view>

namespace kadlemor {

// The signal dispositions the run relies on, whatever the parent left:
// SIGPIPE and SIGXFSZ ignored, so a spooler that quits early or a file-size
// limit makes a write fail (and be told) instead of ending the program;
// SIGCHLD at its default, since an inherited "ignore" would lose the
// spooler's exit status; and no signal blocked.
void prepareProcess();

// The text on standard output: 0, or 1 with one line on standard error
// where it cannot be written (a closed pipe, a full disk).
int printText(std::string_view text);

// "kadlemor: " and the text as one line on standard error; allocates nothing,
// so it also serves when the memory ran out.
void tellFailure(std::string_view text);

}  // namespace kadlemor
