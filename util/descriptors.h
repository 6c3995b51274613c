// The few descriptor calls that shared code makes, under their POSIX names
// on every system (Windows keeps them in io.h with a leading underscore),
// and the name of the null device.
#pragma once

#ifdef _WIN32
#include <io.h>
#define close _close
#define dup _dup
#define dup2 _dup2
#define fileno _fileno
#define isatty _isatty
#define write _write
inline constexpr char NULL_DEVICE[] = "NUL";
#else
#include <unistd.h>
inline constexpr char NULL_DEVICE[] = "/dev/null";
#endif
