#pragma once

namespace kadlemor {

class TestRun;

// The printer channel (opened now, before anything is shown), the file offer
// and the print offer at closing places 2 and 3, the final screen at place 4.
void addResultSteps(TestRun& run);

}  // namespace kadlemor
