#pragma once

namespace kadlemor {

class FileReplacement;
class Printer;
class TestRun;

// The file offer and the print offer at closing places 2 and 3, the final
// screen at place 4. The printer and the file replacement are the caller's,
// alive as long as the run; the printer is opened before anything is shown.
void addResultSteps(TestRun& run, Printer& printer, FileReplacement& replacement);

}  // namespace kadlemor
