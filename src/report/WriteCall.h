#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <functional>

namespace kadlemor {

// One call of write(2); tests put their own in its place.
using WriteCall = std::function<ssize_t(int fd, const char* data, std::size_t size)>;

inline ssize_t systemWrite(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}

}  // namespace kadlemor
