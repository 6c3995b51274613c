#!/usr/bin/env bash
# Compiles every source of the program for Windows with mingw-w64, as far
# as the compiler goes: there is no SDL2, SDL2_mixer or ICU built for
# Windows here to link with, so Debian's headers stand in, with a Windows
# configuration for SDL. Warnings are errors. A missing compiler fails.
#   syntax_check.sh SOURCE_ROOT
set -euo pipefail
root=$1
here=$(cd "$(dirname "$0")" && pwd)
cxx=x86_64-w64-mingw32-g++-posix
if ! command -v "$cxx" >/dev/null; then
  echo "FAIL: $cxx is missing; install g++-mingw-w64-x86-64-posix" >&2
  exit 1
fi
cd "$root"
# The program's sources, with the Windows variant of each platform file.
mapfile -t sources < <(find util morse sound dialogue -name '*.cpp' ! -name '*_posix.cpp' | sort)
echo "compiling for Windows: ${sources[*]}"
# The system's headers come after mingw-w64's own, so that its C library
# is the one used; SDL's and ICU's headers are found there.
"$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror \
  -I"$root" -I"$here/sdl_config" -idirafter /usr/include/SDL2 -idirafter /usr/include \
  "${sources[@]}"
echo "all compiled"
