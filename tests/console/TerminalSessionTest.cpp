// The terminal protocol above every platform's byte link, from a table of
// terminal behaviours: how and when a terminal answers the start-up query,
// what it sends unasked, and what a resize or a stop does meanwhile. Each row
// runs the session over a scripted link with a clock of its own and tells
// what the run saw: the start, the background, every key and every change.

#include "console/TerminalSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/ScriptedLink.h"

namespace kadlemor {
namespace {

using testing::KeyboardExhausted;
using testing::ScriptedLink;
using Millis = TerminalLink::Millis;
using Signal = ScriptedLink::Signal;

// These literals repeat what the session is expected to send, so a change to the sequences must be
// made here as well or the rows report "wrote something else".
constexpr std::string_view startSequence = "\x1b[?7l";
constexpr std::string_view startQuery = "\x1b[6n\x1b]11;?\x1b\\\x1b[c";
constexpr std::string_view cursorQuery = "\x1b[6n\x1b[c";
constexpr std::string_view attributes = "\x1b[?62;22c";
// The two colours also differ in their ending, ST here and BEL below, so both forms pass through
// the session.
const std::string dark = "\x1b]11;rgb:0000/0000/0000\x1b\\";
const std::string white = "\x1b]11;rgb:ffff/ffff/ffff\x07";

// The wire has the row first, while CellPosition and place() have the column first: report(5, 7)
// comes back as "7,5".
std::string report(int row, int column) {
    return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'R';
}

std::string place(const std::optional<CellPosition>& at) {
    return at ? std::to_string(at->column) + "," + std::to_string(at->row) : "none";
}

// One terminal's behaviour: `answer` reacts to what the session asks, `script` is laid down
// beforehand at fixed times, and `seen` is the exact line that run() must build.
struct Row {
    const char* behaviour;
    // What the terminal sends to each query, given the query and when.
    std::function<void(ScriptedLink&, std::string_view query)> answer;
    // What else arrives, and when.
    std::function<void(ScriptedLink&)> script;
    const char* seen;
};

// The run as a line: the start, then each key and change in turn.
std::string run(const Row& row) {
    // The 80x25 size is what makes an unanswered start read "1,25": column 1 of the bottom row.
    ScriptedLink link({80, 25});
    link.answer = row.answer;
    // The script is laid down before the session starts, so its times count from the clock's
    // beginning and can fall inside the start-up wait.
    row.script(link);
    TerminalSession session(link);
    const CellPosition start = session.start();
    // The clock is read once start() has returned, so "at" tells how long the start waited: 200
    // when the attributes never come, 10 when they come at 10.
    std::string seen = "start " + place(start) + (session.blackBackground() ? " black" : " own") + " at " +
                       std::to_string(link.now());
    std::string output;
    try {
        // The loop has no other way out than the exception caught below; a run that ends by it is
        // a normal one.
        for (;;) {
            Key key;
            if (session.readKey(key, output) == KeyResult::key) {
                // A key with code 0 is told by its scan code as well, as in "key 0:61"; otherwise
                // such keys would all look alike.
                seen += " | key " + std::to_string(key.code) + (key.code == 0 ? ":" + std::to_string(key.scan) : "");
                continue;
            }
            // Counted before takeChange(), so the loop below lists only what handling this change
            // wrote, not the start-up query or earlier writes.
            const std::size_t writes = link.writes().size();
            const TerminalChange change = session.takeChange();
            if (change.resized) {
                seen += " | resize " + std::to_string(change.size.columns) + "x" + std::to_string(change.size.rows);
            }
            if (change.resumed) {
                seen += " | resume";
            }
            if (change.resized || change.resumed) {
                seen += " cursor " + place(change.cursor);
            }
            for (std::size_t i = writes; i < link.writes().size(); ++i) {
                const std::string& w = link.writes()[i];
                // A resume must send the start sequence again together with the query in a single
                // write; a resize sends the query alone. Two separate writes after a resume would
                // not match the first text.
                seen += w == std::string(startSequence) + std::string(cursorQuery) ? " (start and cursor asked)"
                        : w == cursorQuery                                    ? " (cursor asked)"
                                                                              : " (wrote something else)";
            }
        }
    } catch (const KeyboardExhausted&) {
    }
    return seen;
}

// Answers every query `delay` ms after it: the report, the background where
// it was asked, the attributes.
std::function<void(ScriptedLink&, std::string_view)> answering(Millis delay, CellPosition at, std::string background) {
    // Captured by value, because the function is kept in the row and called long after answering()
    // has returned.
    return [=](ScriptedLink& link, std::string_view query) {
        std::string bytes = report(at.row, at.column);
        // Only the start query asks for the background, so the answer to a later cursor query
        // holds just the report and the attributes.
        if (query.find("\x1b]11;?") != std::string_view::npos) {
            bytes += background;
        }
        bytes += attributes;
        // The delay counts from the moment of the query: at 250 the answer to a query sent at 0
        // misses the start's end at 200.
        link.at(link.now() + delay, bytes);
    };
}

void nothingElse(ScriptedLink&) {}

TEST(TerminalSession, TerminalBehaviours) {
    const Row rows[] = {
        {"answers at once", answering(0, {7, 5}, dark), nothingElse, "start 7,5 own at 0"},
        {"answers at once, light", answering(0, {7, 5}, white), nothingElse, "start 7,5 black at 0"},
        {"no answer at all: the bottom row, the black screen, after the wait",
         [](ScriptedLink&, std::string_view) {}, [](ScriptedLink& l) { l.at(900, "x"); },
         "start 1,25 black at 200 | key 120"},
        {"answers 250 ms late: too late to count, swallowed",
         answering(250, {7, 5}, dark), [](ScriptedLink& l) { l.at(300, "x"); },
         "start 1,25 black at 200 | key 120"},
        {"answers split across reads with gaps beyond the Esc timeout",
         [](ScriptedLink& l, std::string_view) {
             // The pieces come at 10, 80, 140 and 190, cutting through the report, right behind an
             // ESC and through the colour. The last one brings the attributes before 200, so the
             // start ends at 190 with everything counted.
             l.at(10, "\x1b[5");
             l.at(80, ";7R\x1b");
             l.at(140, "]11;rgb:0000/00");
             l.at(190, "00/0000\x1b\\\x1b[?62c");
         },
         [](ScriptedLink& l) { l.at(300, "x"); }, "start 7,5 own at 190 | key 120"},
        {"keys typed during the wait keep their order around the answers",
         [](ScriptedLink& l, std::string_view) { l.at(20, "a" + report(5, 7) + "b" + dark + std::string(attributes) + "c"); },
         nothingElse, "start 7,5 own at 20 | key 97 | key 98 | key 99"},
        {"a multiplexer answers the attributes, the outer background comes after, in pieces",
         [](ScriptedLink& l, std::string_view) {
             // The attributes end the wait at 10 although no colour has come. The colour's two
             // pieces, at 100 and 220, must then be swallowed, leaving x as the only key.
             l.at(10, report(5, 7) + std::string(attributes));
             l.at(100, "\x1b]11;rgb:ffff/");
             l.at(220, "ffff/ffff\x1b\\");
         },
         [](ScriptedLink& l) { l.at(300, "x"); }, "start 7,5 black at 10 | key 120"},
        {"a resize inside the start-up wait, every answer 250 ms late",
         answering(250, {1, 1}, white),
         [](ScriptedLink& l) {
             // At 50 the start is still waiting, so the resize is told only after it has ended at
             // 200. The k at 700 shows that none of the late answers turned into keys.
             l.at(50, Signal::resize, {100, 30});
             l.at(700, "k");
         },
         "start 1,25 black at 200 | resize 100x30 cursor none (cursor asked) | key 107"},
        {"unasked reports at a question: a late report, a mode report, kitty's graphics reply",
         answering(0, {7, 5}, dark),
         [](ScriptedLink& l) {
             // The q behind the reports, in the same read, proves that swallowing stops where the
             // last one ends.
             l.at(500, report(12, 40) + "\x1b[?2004;2$y\x1b[2004;2$y\x1b_Gi=1;OK\x1b\\\x1b^pm\x1b\\\x1bXsos\x07" +
                           std::string(attributes) + "q");
             l.at(600, "\x1b[1;5R\x1b[2$");  // Ctrl+F3 and rxvt's Shift+Insert stay keys
         },
         "start 7,5 own at 0 | key 113 | key 0:61 | key 0:82"},
        {"a stop and a continue after the shell moved the cursor",
         [](ScriptedLink& l, std::string_view query) {
             // The start query gets row 5, column 7 and the query after the continue gets row 20,
             // column 3, so "cursor 3,20" can only come from asking anew.
             const bool first = query.find("\x1b]11;?") != std::string_view::npos;
             l.at(l.now(), (first ? report(5, 7) + dark : report(20, 3)) + std::string(attributes));
         },
         [](ScriptedLink& l) {
             l.at(500, Signal::resume);
             l.at(600, "z");
         },
         "start 7,5 own at 0 | resume cursor 3,20 (start and cursor asked) | key 122"},
    };
    for (const Row& row : rows) {
        // EXPECT rather than ASSERT, so one failing behaviour does not hide the rows after it.
        EXPECT_EQ(run(row), row.seen) << row.behaviour;
    }
}

// The session writes the run's start and the query in one piece, and
// nothing at all where the terminal understands no escapes.
TEST(TerminalSession, WhatTheStartSends) {
    struct Case {
        TerminalTraits traits;
        std::string sent;
        bool black;
    } const cases[] = {
        {{true, true, true}, std::string(startSequence) + std::string(startQuery), true},
        {{true, false, true}, std::string(startSequence) + std::string(cursorQuery), false},
        {{true, true, false}, "", false},
    };
    for (const Case& c : cases) {
        // No answer is set on this link, so each start falls back to 1,25, and the black screen is
        // chosen only where both colour and escapes are there.
        ScriptedLink link({80, 25}, c.traits);
        TerminalSession session(link);
        EXPECT_EQ(place(session.start()), "1,25");
        std::string sent;
        for (const std::string& w : link.writes()) {
            sent += w;
        }
        EXPECT_EQ(sent, c.sent);
        // Joining the writes would hide a start sent in two pieces; the count does not.
        EXPECT_EQ(link.writes().size(), c.sent.empty() ? 0u : 1u);
        EXPECT_EQ(session.blackBackground(), c.black);
    }
}

// Output gathered by the console goes out only when the session must wait:
// a key typed ahead is taken without writing it.
TEST(TerminalSession, OutputGoesOutOnlyBeforeAWait) {
    ScriptedLink link({80, 25});
    // Later than the unanswered start's 200, and both letters at one time, so a single read
    // delivers them.
    link.at(300, "ab");
    TerminalSession session(link);
    session.start();
    std::string output = "shown";
    Key key;
    ASSERT_EQ(session.readKey(key, output), KeyResult::key);
    EXPECT_EQ(key.code, 'a');
    EXPECT_EQ(output, "") << "the wait for the first key wrote it";
    output = "echo";
    ASSERT_EQ(session.readKey(key, output), KeyResult::key);
    EXPECT_EQ(key.code, 'b');
    EXPECT_EQ(output, "echo") << "b came in the same read: no wait";
    // The start's query was written earlier; "shown" still being last means that "echo" has not
    // gone out.
    EXPECT_EQ(link.writes().back(), "shown");
}

// A wait that reports the terminal gone must end the program with 129, which is 128 plus the
// number of SIGHUP, and start() must not return.
TEST(TerminalSession, ALostTerminalEndsAsAHangup) {
    struct GoneLink final : TerminalLink {
        TerminalTraits traits() const override { return {}; }
        ScreenSize size() override { return {}; }
        // This clock stands still, so no timeout can run out and only the lost link can end the
        // wait.
        Millis now() override { return 0; }
        void write(std::string_view) override {}
        Wake wait(std::optional<Millis>, bool) override { return Wake::gone; }
        bool read(LinkInput&) override { return false; }
        void discardInput() override {}
        bool takeBreak() override { return false; }
        bool takeResize() override { return false; }
        bool takeResumed() override { return false; }
        // A function marked noreturn must not come back; throwing keeps to that and still hands
        // the status to the test.
        [[noreturn]] void end(int status) override { throw testing::ProgramEnded{status}; }
    } link;
    TerminalSession session(link);
    try {
        session.start();
        FAIL() << "the start went on";
    } catch (const testing::ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 129);
    }
}

}  // namespace
}  // namespace kadlemor
