// Compiled by CheckIncludeRoots.cmake, never built into anything: the pure
// console's code reaching for a header of the POSIX services.
#include "console/Console.h"
#include "posix/UniqueFd.h"

int probe() { return kadlemor::UniqueFd().get(); }
