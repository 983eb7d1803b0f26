#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kadlemor {

// The command line as Unicode (GetCommandLineW), each word in UTF-8, the
// program's name first.
std::vector<std::string> commandLineWords();

// Writes the text to standard output as UTF-8 (to a console as its
// characters) and returns 0. Where it cannot be written it says so in one
// line on standard error and returns 1.
int printText(std::string_view text);

// Writes "kadlemor: " and the text as one line on standard error. It
// allocates nothing, so it also serves when the memory has run out.
void tellFailure(std::string_view text);

}  // namespace kadlemor
