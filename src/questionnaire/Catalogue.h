#pragma once

namespace kadlemor {

class TestRun;

// The 25 questions in their order, each with the action that scores its
// answer; question 6 is asked only after the CD/DVD answers 2 and 11.
void addCatalogue(TestRun& run);

}  // namespace kadlemor
