# Cross-compiles for 64-bit Windows with Debian's mingw-w64, in the flavour
# with posix threads, which the C++ standard library's threads need.
#   cmake --preset windows -DDITWELL_WINDOWS_LIBS="$(scripts/static_libs.sh windows | tail -n 1)"
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# Headers and libraries come from mingw-w64 and the Windows libraries'
# prefix, never from the build machine. The prefix is added by
# CMakeLists.txt, or given as CMAKE_FIND_ROOT_PATH while scripts/
# static_libs_build.sh builds those libraries with this same file.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file that needs no DLL beside it: the C and C++ run-times and the
# threads library are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
