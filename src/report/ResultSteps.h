#pragma once

namespace kadlemor {

class FileReplacement;
class Printer;
class TestRun;

// Puts the file offer and the print offer at closing places 2 and 3 and the
// final screen at place 4. The printer and the file replacement belong to the
// caller, which opens the printer before anything is shown and keeps both as
// long as the run.
void addResultSteps(TestRun& run, Printer& printer, FileReplacement& replacement);

}  // namespace kadlemor
