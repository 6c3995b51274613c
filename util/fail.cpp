#include "util/fail.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

void fail(std::string_view what) {
    std::fflush(stdout);
    // On a terminal the cursor still sits after the prompt; start afresh so
    // the diagnostic stands on a line of its own.
    if (isatty(fileno(stderr))) std::fputc('\n', stderr);
    std::fprintf(stderr, "ditwell: %.*s\n", static_cast<int>(what.size()), what.data());
    std::exit(EXIT_FAILURE);
}
