#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogue/console.h"
#include "dialogue/console_input.h"
#include "util/fail.h"

void prepare_console() {
    // A terminal already speaks UTF-8 here; output is buffered in large
    // pieces and flushed whenever the program is about to block.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
}

void clear_console() {
    std::fflush(stdout);
    [[maybe_unused]] const int ignored = std::system("clear");
}

size_t read_input(char* chunk, size_t size) {
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, chunk, size);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) fail(std::string("cannot read standard input: ") + std::strerror(errno));
    }
}
