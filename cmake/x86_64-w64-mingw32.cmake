# Windows build with Debian's mingw-w64 (g++-mingw-w64-x86-64), one
# kadlemor.exe for the Windows console:
#   cmake -S . -B build-windows --toolchain cmake/x86_64-w64-mingw32.cmake -DKADLEMOR_TESTS=ON
# The -posix compilers, since GoogleTest needs their threads. The C++ and
# GCC runtimes and the threads library are linked in statically, so that a
# program needs only Windows' own DLLs (also the test programs: wine cannot
# find mingw's DLLs). ctest starts each test program through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
