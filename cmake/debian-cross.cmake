# The body of a cross build with Debian's cross compiler for
# KADLEMOR_CROSS_PROCESSOR (its GNU triplet is <processor>-linux-gnu): the
# compilers, the target's root for libraries and headers, and qemu-user as
# the emulator through which ctest starts each test program.
set(triplet ${KADLEMOR_CROSS_PROCESSOR}-linux-gnu)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${KADLEMOR_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${KADLEMOR_CROSS_PROCESSOR} -L /usr/${triplet})
