#pragma once

namespace kadlemor {

class Printer;
class TestRun;

// The file offer and the print offer at closing places 2 and 3, the final
// screen at place 4. The printer is the caller's: opened before
// anything is shown, and alive as long as the run.
void addResultSteps(TestRun& run, Printer& printer);

}  // namespace kadlemor
