# Cross build for s390x with Debian's cross compiler (g++-s390x-linux-gnu):
#   cmake -S . -B build-s390x --toolchain cmake/s390x-linux-gnu.cmake -DKADLEMOR_TESTS=ON
# The unit tests then run under qemu-user (Debian's qemu-user): ctest starts
# each test program through the emulator below.
set(KADLEMOR_CROSS_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
