/* Stands in for Debian's Linux build configuration of SDL (which its
   SDL_config.h includes from here), so that SDL's headers compile for
   Windows with mingw-w64: its C library has all of these. */
#ifndef DITWELL_SDL_CONFIG_WINDOWS_H
#define DITWELL_SDL_CONFIG_WINDOWS_H
#include "SDL_platform.h"
#define HAVE_LIBC 1
#define HAVE_STDINT_H 1
#define HAVE_STDARG_H 1
#define HAVE_STDDEF_H 1
#define HAVE_STDIO_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_MATH_H 1
#define HAVE_FLOAT_H 1
#define HAVE_LIMITS_H 1
#define HAVE_CTYPE_H 1
#endif
