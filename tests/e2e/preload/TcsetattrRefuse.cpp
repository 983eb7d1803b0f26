// Preloaded into the program by the start-up tests: a terminal that refuses
// every change of its settings, as one that has just been hung up does.
// Built as a module of its own, outside the test binary.

#include <errno.h>
#include <termios.h>

extern "C" int tcsetattr(int, int, const struct termios*) {
    errno = EIO;
    return -1;
}
