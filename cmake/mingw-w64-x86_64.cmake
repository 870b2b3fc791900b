# SPDX-License-Identifier: MIT
# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix
# thread model, whose threads serve std::thread):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
# tools/build-windows uses it for SDL2 and for the game alike.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SKYLANCE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SKYLANCE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SKYLANCE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SKYLANCE_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW sysroot and the prefixes named
# in CMAKE_PREFIX_PATH (SDL2's); programs (the build's own tools) from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${SKYLANCE_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
