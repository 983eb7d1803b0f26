// Compiled by CheckIncludeRoots.cmake, never built into anything: the
// report's POSIX channels reaching for a header of the terminal, which
// they share only the POSIX services with.
#include "system/PrinterChannel.h"
#include "terminal/TerminalInput.h"

int probe() { return static_cast<int>(kadlemor::TerminalInput::readSize); }
