// Bytes the terminal itself is sent (never the dialogue's text, which the
// console renders):
//
//   at the start        ESC [ ? 7 l          autowrap off
//   asking the cursor   ESC [ 6 n  ESC [ c   cursor position, then device
//   (after a resize)                         attributes as the sentinel
//   asking at the start ESC [ 6 n  ESC ] 1 1 ; ? ESC \  ESC [ c
//                       the same with the background colour asked before
//                       the sentinel, so one wait has all three answers
//   at every end        ESC [ 0 m  ESC [ ? 7 h  ESC [ ? 25 h
//                       colours reset, autowrap on, cursor visible
//
// Under NO_COLOR the background is not asked (no colour will be sent for
// it) and the end leaves the colours alone: none was set. For TERM=dumb
// nothing at all is sent.

#include "console/TerminalEnvironment.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace kadlemor {
namespace {

constexpr std::string_view autowrapOff = "\x1b[?7l";
constexpr std::string_view cursorQuery = "\x1b[6n\x1b[c";
constexpr std::string_view startQuery = "\x1b[6n\x1b]11;?\x1b\\\x1b[c";
constexpr std::string_view endSequence = "\x1b[0m\x1b[?7h\x1b[?25h";
constexpr std::string_view endWithoutColour = "\x1b[?7h\x1b[?25h";

bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

// This is decided from the name alone. Loading the locale would map its
// tables and the conversion cache for an answer the name already gives, and
// a name the system has not installed still says what the terminal speaks
// (en_US.UTF-8 on a system that only has C.UTF-8). The codeset is the part
// after the dot, up to a modifier.
bool namesUtf8(const char* name) {
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) {
        return false;
    }
    const char* codeset = dot + 1;
    const char* modifier = std::strchr(codeset, '@');
    const std::size_t length = modifier != nullptr ? static_cast<std::size_t>(modifier - codeset)
                                                   : std::strlen(codeset);
    return (length == 5 && ::strncasecmp(codeset, "UTF-8", 5) == 0) ||
           (length == 4 && ::strncasecmp(codeset, "UTF8", 4) == 0);
}

}  // namespace

TerminalEnvironment environmentNow() {
    return {std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"),
            std::getenv("NO_COLOR"), std::getenv("TERM")};
}

TerminalTraits decideTraits(const TerminalEnvironment& environment) {
    TerminalTraits traits;
    traits.utf8 = false;
    for (const char* value : {environment.lcAll, environment.lcCtype, environment.lang}) {
        if (isSet(value)) {
            traits.utf8 = namesUtf8(value);
            break;
        }
    }
    traits.escapes = environment.term == nullptr || std::strcmp(environment.term, "dumb") != 0;
    traits.colour = traits.escapes && !isSet(environment.noColor);
    return traits;
}

TerminalSequences sequencesFor(const TerminalTraits& traits) {
    if (!traits.escapes) {
        return {};
    }
    if (!traits.colour) {
        return {autowrapOff, cursorQuery, cursorQuery, endWithoutColour};
    }
    return {autowrapOff, cursorQuery, startQuery, endSequence};
}

}  // namespace kadlemor
