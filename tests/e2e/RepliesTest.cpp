// Answers the program never asked for, which a terminal may still send (to
// a query another program made, or from a mouse mode left on), never become
// typed text.

#include <gtest/gtest.h>

#include <string>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

TEST(Replies, UnaskedStringsAndMouseReportsAtAPromptLeaveOnlyTheAnswer) {
    PtySession s;
    ASSERT_TRUE(waitForLineEnded(s, startPrompt)) << dump(s);
    s.type("x");
    ASSERT_TRUE(waitForPrompt(s, question(1).prompt)) << dump(s);
    s.type("\x1b]11;rgb:0000/0000/0000\x1b\\");  // a background colour answer
    s.type("\x1bP1$r0;1m\x1b\\");                // a settings answer (DCS)
    s.type("\x1b[M #5");                         // an X10 mouse press
    s.type("\x1b]10;rgb:ffff/ffff/ffff\x07");    // a colour answer ended by BEL
    s.settle();
    EXPECT_TRUE(atPrompt(s, question(1).prompt)) << "a reply was typed" << dump(s);
    EXPECT_EQ(s.findRow("rgb"), 0) << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectFiveTypedAloneAndTaken(s));
}

}  // namespace
}  // namespace kadlemor::e2e
