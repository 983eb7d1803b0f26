// Terminals whose answers to the start-up query come late, or in pieces
// after the sentinel: whatever comes while an answer is owed is that
// answer, and none of it is a key.

#include <gtest/gtest.h>

#include <string>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

bool queried(const PtySession& s) { return s.output().find("\x1b[c") != std::string::npos; }

// Every answer 250 ms late, and a resize 50 ms into the wait, which asks the
// cursor a second time. The first query's answers come in the middle of the
// second one's wait; the second one's report (`ESC [ 1 ; 1 R`, which reads
// as Ctrl+F3) comes after the first one's sentinel and must still be taken
// as a report: the intro waits for its key.
TEST(SlowTerminal, LateAnswersAroundAResizeAtStartUpAreNoKeys) {
    SpawnOptions options;
    options.replyDelay = 250ms;
    PtySession s(options);
    ASSERT_TRUE(s.waitFor([&] { return queried(s); })) << "no start-up query";
    s.pause(50ms);
    s.resize(80, 24);
    ASSERT_TRUE(s.waitForText(startPrompt)) << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectIntroWaitsThenFirstQuestionUntouched(s, "a late report"));
    s.type("5\r");
    ASSERT_TRUE(waitForPrompt(s, question(2).prompt)) << "the answer was not 5 alone" << dump(s);
}

// A multiplexer answers the cursor and the device attributes itself and
// passes the background query on to the terminal outside, whose answer comes
// after the sentinel, and in two pieces 100 ms apart. The rest of it after
// the gap is no typed text: neither the intro's key nor question 1's answer.
TEST(SlowTerminal, BackgroundAnswerAfterTheSentinelInTwoPiecesIsNoKeys) {
    SpawnOptions options;
    options.answerQueries = false;
    PtySession s(options);
    ASSERT_TRUE(s.waitFor([&] { return queried(s); })) << "no start-up query";
    s.type(testing::cursorReport(1, 1) + std::string(testing::deviceAttributes));
    s.type("\x1b]11;rgb:ffff/");
    s.pause(100ms);
    s.type("ffff/ffff\x1b\\");
    ASSERT_TRUE(s.waitForText(startPrompt)) << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectIntroWaitsThenFirstQuestionUntouched(s, "the background answer"));
    EXPECT_EQ(s.findRow("ffff"), 0) << dump(s);
    s.type("5\r");
    ASSERT_TRUE(waitForPrompt(s, question(2).prompt)) << "the answer was not 5 alone" << dump(s);
}

}  // namespace
}  // namespace kadlemor::e2e
