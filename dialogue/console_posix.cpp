#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogue/console.h"
#include "dialogue/console_system.h"
#include "util/descriptors.h"
#include "util/fail.h"

extern char** environ;

namespace {

// The clear command while it runs, or -1.
pid_t clearing = -1;

void wait_for_clearing() {
    if (clearing < 0) return;
    int status = 0;
    while (waitpid(clearing, &status, 0) < 0 && errno == EINTR) {
    }
    clearing = -1;
}

// A closed standard stream's number would go to the next file opened, by
// the program or by the audio library, which would then be read as input
// or written as output. /dev/null opened for reading only takes it: reading
// it is the end of input, writing to it fails as on a closed stream.
void take_closed_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int placeholder = open(NULL_DEVICE, O_RDONLY);
        // The lowest free number is taken, and the lower ones are open.
        if (placeholder >= 0 && placeholder != fd) {
            dup2(placeholder, fd);
            close(placeholder);
        }
    }
}

}  // namespace

void prepare_console() {
    take_closed_standard_streams();
    // A terminal already speaks UTF-8 here; output is buffered in large
    // pieces and flushed whenever the program is about to block.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
}

// Not std::system: it ignores Ctrl+C while the command runs, and it waits.
// The command runs as a child of its own instead; Ctrl+C still ends the
// program at once, and start-up goes on meanwhile.
void start_clearing_console() {
    flush_out();
    char shell[] = "sh", option[] = "-c", command[] = "clear";
    char* argv[] = {shell, option, command, nullptr};
    if (posix_spawn(&clearing, "/bin/sh", nullptr, nullptr, argv, environ) != 0) {
        clearing = -1;
        return;
    }
    // Whatever the command writes comes before anything of the program's.
    settle_before_failing(wait_for_clearing);
}

void finish_clearing_console() {
    wait_for_clearing();
    settle_before_failing(nullptr);
}

size_t read_input(char* chunk, size_t size) {
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, chunk, size);
        if (got >= 0) return static_cast<size_t>(got);
        // Standard input may have been left non-blocking by whoever started
        // the program: then wait for it here.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            poll(&input, 1, -1);
            continue;
        }
        if (errno != EINTR) fail(std::string("cannot read standard input: ") + std::strerror(errno));
    }
}

size_t line_break_at(std::string_view, size_t, size_t line_feed) { return line_feed; }

int output_error() { return errno; }
