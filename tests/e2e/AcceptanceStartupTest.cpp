// The start-up answer as slow terminals deliver it: in pieces.

#include <gtest/gtest.h>

#include <string>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

// Over a slow link (ssh, a serial line) the cursor position report can arrive
// in two pieces more than the Esc timeout apart but well inside the wait for
// the answers. Its tail must not become keys: "1" would end the intro and "R"
// would stand typed at the first question.
TEST(AcceptanceStartup, ReportSplitInsideTheWaitNeverBecomesKeys) {
    SpawnOptions options;
    options.answerQueries = false;
    PtySession s(options);
    ASSERT_TRUE(s.waitFor([&] { return s.output().find("\x1b[c") != std::string::npos; }))
        << "no start-up query";
    s.type("\x1b[25;");
    s.pause(90ms);
    s.type("1R\x1b[?62c");
    ASSERT_TRUE(s.waitFor([&] { return s.output().find(startPrompt) != std::string::npos; }))
        << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectIntroWaitsThenFirstQuestionUntouched(s, "the answer's tail"));
}

// An answer later than the start-up wait, split after its ESC: ESC 400 ms
// after the query, the rest of the report 150 ms later, then the attributes
// answer. None of it is a key: the intro still waits, and no piece of the
// report stands typed anywhere.
TEST(AcceptanceStartup, LateReportSplitAfterItsEscNeverBecomesKeys) {
    SpawnOptions options;
    options.answerQueries = false;
    PtySession s(options);
    ASSERT_TRUE(s.waitFor([&] { return s.output().find("\x1b[c") != std::string::npos; }))
        << "no start-up query";
    s.pause(400ms);
    s.type("\x1b");
    s.pause(150ms);
    s.type("[24;1R");
    s.type("\x1b[?1;2c");
    ASSERT_TRUE(s.waitFor([&] { return s.output().find(startPrompt) != std::string::npos; }))
        << dump(s);
    s.settle();
    EXPECT_EQ(s.findRow("24;1R"), 0) << "the answer was typed" << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectIntroWaitsThenFirstQuestionUntouched(s, "the answer"));
    EXPECT_EQ(s.findRow("24;1R"), 0) << dump(s);
}

}  // namespace
}  // namespace kadlemor::e2e
