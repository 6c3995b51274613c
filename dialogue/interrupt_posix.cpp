#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dialogue/interrupt.h"
#include "util/fail.h"

namespace {

// Only async-signal-safe calls from here on: the handler may cut into a
// read, a sleep, a wait or a write of stdio.
constexpr auto INTERRUPTED = interrupted_line("\n");

// Writes `text` to `fd` if that can be done without waiting; a pipe that
// nobody reads or a stopped terminal must not keep the program from ending,
// so the message is dropped instead.
void write_without_waiting(int fd, const char* text, size_t size) {
    struct stat file;
    if (fstat(fd, &file) != 0) return;
    if (S_ISREG(file.st_mode) || S_ISBLK(file.st_mode)) {
        [[maybe_unused]] const ssize_t ignored = write(fd, text, size);
        return;
    }
    if (S_ISSOCK(file.st_mode)) {
        send(fd, text, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        return;
    }
    // A pipe or a terminal: opened anew, so that not waiting is a property
    // of this program's own file description, not of one it shares with the
    // shell and the other programs of a pipeline.
    char path[] = "/proc/self/fd/\0\0\0\0\0\0\0\0\0\0";
    char* digits = path + sizeof "/proc/self/fd/" - 1;
    char reversed[10];
    int count = 0;
    for (unsigned n = static_cast<unsigned>(fd); count == 0 || n > 0; n /= 10)
        reversed[count++] = static_cast<char>('0' + n % 10);
    while (count > 0) *digits++ = reversed[--count];
    int own = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) {
        // No /proc: a short write goes through whole when the pipe has room.
        pollfd output{fd, POLLOUT, 0};
        if (poll(&output, 1, 0) != 1 || !(output.revents & POLLOUT)) return;
        own = fd;
    }
    while (size > 0) {
        const ssize_t written = write(own, text, size);
        if (written <= 0) return;
        text += written;
        size -= static_cast<size_t>(written);
    }
}

void on_interrupt(int) {
    const int fd = diagnostics_fd;
    // The leading line break ends the "^C" the terminal echoed.
    const char* text = INTERRUPTED.data();
    size_t size = INTERRUPTED.size();
    if (!isatty(fd)) ++text, --size;
    write_without_waiting(fd, text, size);
    _exit(INTERRUPTED_STATUS);
}

}  // namespace

void end_on_interrupt() {
    // A shell starts a program in the background of a script with SIGINT
    // ignored, so that Ctrl+C reaches only what runs in the foreground; it
    // stays ignored here too.
    struct sigaction was {};
    if (sigaction(SIGINT, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    // Writing to a pipe whose reader has gone must not end the program by
    // that signal instead.
    sigaddset(&action.sa_mask, SIGPIPE);
    if (sigaction(SIGINT, &action, nullptr) != 0)
        fail(std::string("cannot take over Ctrl+C: ") + std::strerror(errno));
}
