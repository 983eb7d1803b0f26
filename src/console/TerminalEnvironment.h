#pragma once

#include <string_view>

#include "console/Terminal.h"

namespace kadlemor {

// The environment variables that say what the terminal understands; null
// for a variable that is not set.
struct TerminalEnvironment {
    const char* lcAll = nullptr;
    const char* lcCtype = nullptr;
    const char* lang = nullptr;
    const char* noColor = nullptr;
    const char* term = nullptr;
};

// The process's own environment.
TerminalEnvironment environmentNow();

// UTF-8 from the locale's name (LC_ALL, LC_CTYPE, LANG, the first set and
// non-empty); colour unless NO_COLOR is set non-empty; TERM=dumb takes every
// escape sequence, and so colour, away.
TerminalTraits decideTraits(const TerminalEnvironment& environment);

// What the terminal itself is sent, apart from the dialogue's text.
struct TerminalSequences {
    std::string_view autowrapOff;  // at the start, and after taking it back
    std::string_view cursorQuery;  // cursor position, then device attributes
    // The same at the start, with the background colour asked between them
    // where colour is sent.
    std::string_view startQuery;
    std::string_view end;          // at every end, and when lent to the shell
};

TerminalSequences sequencesFor(const TerminalTraits& traits);

}  // namespace kadlemor
