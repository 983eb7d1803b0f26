// Reports and strings the program never asked for, sent by a terminal at a
// question (answers to another program's query, a graphics protocol's
// reply): each is consumed whole, and only the answer typed after it counts.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {
namespace {

struct Unasked {
    const char* name;
    std::string bytes;
};

void PrintTo(const Unasked& unasked, std::ostream* out) { *out << unasked.name; }

class UnaskedAtAQuestion : public ::testing::TestWithParam<Unasked> {};

TEST_P(UnaskedAtAQuestion, IsConsumedWholeAndTypesNothing) {
    PtySession s;
    ASSERT_NO_FATAL_FAILURE(reachQuestionOne(s));
    s.type(GetParam().bytes);
    s.settle();
    EXPECT_TRUE(atPrompt(s, question(1).prompt)) << "some of it was typed" << dump(s);
    ASSERT_NO_FATAL_FAILURE(expectFiveTypedAloneAndTaken(s));
}

INSTANTIATE_TEST_SUITE_P(
    Strings, UnaskedAtAQuestion,
    ::testing::Values(Unasked{"DecModeReport", "\x1b[?2004;2$y"},
                      Unasked{"AnsiModeReport", "\x1b[2004;2$y"},
                      Unasked{"ApcGraphicsReply", "\x1b_Gi=1;OK\x1b\\"},
                      Unasked{"ApcEndedByBel", "\x1b_Gi=31;OK\x07"},
                      Unasked{"PrivacyMessage", "\x1b^note 12\x1b\\"},
                      Unasked{"StartOfString", "\x1bXtext 34\x1b\\"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kadlemor::e2e
