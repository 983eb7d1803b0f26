// System calls that emscripten's C library of 2022 declares without defining.
//
// getrandom(2): the bytes come from getentropy, the browser's (or node's)
// random source, as getrandom gives them on Linux. Only the result file's
// temporary name needs them.

// <cstddef> first: the compatibility header of sys/random.h needs size_t.
#include <cstddef>

#include <sys/random.h>
#include <unistd.h>

extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned /*flags*/) {
    // getentropy gives at most 256 bytes a call.
    constexpr std::size_t most = 256;
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        const std::size_t n = length - done < most ? length - done : most;
        if (::getentropy(bytes + done, n) != 0) {
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += n;
    }
    return static_cast<ssize_t>(done);
}
