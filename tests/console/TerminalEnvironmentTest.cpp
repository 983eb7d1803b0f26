// What the environment says the terminal understands, and what it is sent.

#include "console/TerminalEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace kadlemor {
namespace {

// Checks in two tables how environment strings become traits and how traits become the sequences
// sent. Of LC_ALL, LC_CTYPE and LANG, the first that is neither null nor empty alone decides
// UTF-8. A non-empty NO_COLOR takes the colour away, and a TERM of exactly "dumb" takes away both
// colour and escapes. The second test starts from traits written by hand, so a mistake in reading
// the environment does not show there.
TEST(TerminalEnvironment, TraitsFromTheLocaleNoColorAndTerm) {
    struct Case {
        const char* name;
        TerminalEnvironment environment;
        bool utf8;
        bool colour;
        bool escapes;
    };
    // lcAll, lcCtype, lang, noColor, term
    const Case cases[] = {
        {"nothing set", {}, false, true, true},
        {"LANG UTF-8", {nullptr, nullptr, "cs_CZ.UTF-8", nullptr, "xterm"}, true, true, true},
        {"LC_ALL before LANG", {"C", nullptr, "cs_CZ.UTF-8", nullptr, nullptr}, false, true, true},
        {"LC_CTYPE before LANG", {nullptr, "C.utf8", "C", nullptr, nullptr}, true, true, true},
        {"an empty LC_ALL is passed over", {"", nullptr, "en_US.UTF-8", nullptr, nullptr}, true, true, true},
        {"a modifier after the codeset", {"xx_YY.utf8@euro", nullptr, nullptr, nullptr, nullptr}, true, true, true},
        {"another codeset", {"cs_CZ.ISO-8859-2", nullptr, nullptr, nullptr, nullptr}, false, true, true},
        {"NO_COLOR set", {"C.UTF-8", nullptr, nullptr, "1", "xterm-256color"}, true, false, true},
        {"NO_COLOR set to anything", {"C.UTF-8", nullptr, nullptr, "no", nullptr}, true, false, true},
        {"an empty NO_COLOR changes nothing", {"C.UTF-8", nullptr, nullptr, "", "xterm"}, true, true, true},
        {"TERM=dumb", {"C.UTF-8", nullptr, nullptr, nullptr, "dumb"}, true, false, false},
        {"TERM=dumb with NO_COLOR", {"C", nullptr, nullptr, "1", "dumb"}, false, false, false},
        {"only dumb itself is dumb", {"C", nullptr, nullptr, nullptr, "dumber"}, false, true, true},
        {"an empty TERM is the usual kind", {"C", nullptr, nullptr, nullptr, ""}, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With LC_ALL "C" and LANG "cs_CZ.UTF-8" the C wins and utf8 is false; with LC_ALL "" the
        // search goes on to LANG "en_US.UTF-8" and utf8 is true.
        TerminalTraits traits = decideTraits(c.environment);
        EXPECT_EQ(traits.utf8, c.utf8);
        EXPECT_EQ(traits.colour, c.colour);
        EXPECT_EQ(traits.escapes, c.escapes);
    }
}

TEST(TerminalEnvironment, SequencesFollowTheTraits) {
    struct Case {
        const char* name;
        TerminalTraits traits;
        std::string autowrapOff;
        std::string cursorQuery;
        std::string startQuery;
        std::string end;
    };
    // The three traits stand in the order utf8, colour, escapes.
    const Case cases[] = {
        {"usual: the background asked before the sentinel", {true, true, true}, "\x1b[?7l", "\x1b[6n\x1b[c",
         "\x1b[6n\x1b]11;?\x1b\\\x1b[c", "\x1b[0m\x1b[?7h\x1b[?25h"},
        {"no colour: nothing to reset, no background asked", {true, false, true}, "\x1b[?7l", "\x1b[6n\x1b[c",
         "\x1b[6n\x1b[c", "\x1b[?7h\x1b[?25h"},
        {"no escapes: nothing at all", {true, false, false}, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalSequences sequences = sequencesFor(c.traits);
        EXPECT_EQ(sequences.autowrapOff, c.autowrapOff);
        EXPECT_EQ(sequences.cursorQuery, c.cursorQuery);
        // Without colour this equals the cursor query. Both put the attributes request ESC [ c
        // last, so that its answer can close the wait for the ones before it.
        EXPECT_EQ(sequences.startQuery, c.startQuery);
        // Autowrap and the cursor are switched on again with or without colour; only the colour
        // reset in front depends on the trait.
        EXPECT_EQ(sequences.end, c.end);
    }
}

}  // namespace
}  // namespace kadlemor
