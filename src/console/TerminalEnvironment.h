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

// Reads the process's own environment.
TerminalEnvironment environmentNow();

// UTF-8 is decided by the locale's name (the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty). Colour is on unless NO_COLOR is set and
// not empty. TERM=dumb takes every escape sequence away, and colour with it.
TerminalTraits decideTraits(const TerminalEnvironment& environment);

// What the terminal itself is sent, apart from the dialogue's text.
struct TerminalSequences {
    // Sent at the start, and again when the shell hands the terminal back.
    std::string_view autowrapOff;
    std::string_view cursorQuery;  // asks the cursor, then device attributes
    // The same at the start, with the background colour asked between them
    // where colour is sent.
    std::string_view startQuery;
    // Sent at every end, and whenever the terminal is lent to the shell.
    std::string_view end;
};

TerminalSequences sequencesFor(const TerminalTraits& traits);

}  // namespace kadlemor
