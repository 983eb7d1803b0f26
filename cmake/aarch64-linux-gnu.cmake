# Cross build for aarch64 with Debian's cross compiler (g++-aarch64-linux-gnu):
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake -DKADLEMOR_TESTS=ON
# The unit tests then run under qemu-user (Debian's qemu-user): ctest starts
# each test program through the emulator below.
set(KADLEMOR_CROSS_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
