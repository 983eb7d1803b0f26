#pragma once

namespace kadlemor {

class Printer;
class TestRun;

// Puts the file offer and the print offer at closing places 2 and 3 and the
// final screen at place 4. The printer belongs to the caller, which opens it
// before anything is shown and keeps it as long as the run.
void addResultSteps(TestRun& run, Printer& printer);

}  // namespace kadlemor
