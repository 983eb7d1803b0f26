// Compiled by CheckIncludeRoots.cmake, never built into anything: the pure
// console's code reaching for a header of the terminal library.
#include "console/Console.h"
#include "terminal/UniqueFd.h"

int probe() { return kadlemor::UniqueFd().get(); }
