#pragma once

// A whole run taken to the result offers: the tests of the result file and
// of the printout start there.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "e2e/Dialogue.h"
#include "e2e/Harness.h"

namespace kadlemor::e2e {

// Answers that take a run past all 25 questions to the file offer.
inline constexpr std::string_view plainAnswers =
    "1\r100\r1\r16\r1\r1\rn\r1\r1.0\r1\r1\rn\r1\r1\r1\r1\r1\r1\r1\r1\r1\r1\r1\r1\r";

// From the intro through the typed-ahead answers to the file offer.
inline ::testing::AssertionResult reachFileOffer(PtySession& s, std::string_view answers = plainAnswers) {
    if (!waitForLineEnded(s, startPrompt)) {
        return ::testing::AssertionFailure() << "no intro" << dump(s);
    }
    s.type("x");
    if (!waitForPrompt(s, question(1).prompt)) {
        return ::testing::AssertionFailure() << "no first question" << dump(s);
    }
    s.type(std::string(answers));
    if (!waitForPrompt(s, fileOffer)) {
        return ::testing::AssertionFailure() << "no file offer" << dump(s);
    }
    return ::testing::AssertionSuccess();
}

// On from there: the file declined, the printout asked for.
inline ::testing::AssertionResult askForPrintoutOnly(PtySession& s) {
    ::testing::AssertionResult reached = reachFileOffer(s);
    if (!reached) {
        return reached;
    }
    s.type("n\r");
    if (!waitForPrompt(s, printOffer)) {
        return ::testing::AssertionFailure() << "no print offer" << dump(s);
    }
    s.type("a\r");
    return ::testing::AssertionSuccess();
}

}  // namespace kadlemor::e2e
