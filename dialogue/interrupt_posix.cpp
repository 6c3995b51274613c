#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dialogue/interrupt.h"
#include "util/fail.h"

namespace {

// Only async-signal-safe calls from here on: the handler may cut into a
// read, a sleep or a write of stdio.
constexpr char INTERRUPTED[] = "\nditwell: interrupted\n";
constexpr int INTERRUPTED_STATUS = 128 + SIGINT;

void on_interrupt(int) {
    // The leading line break ends the "^C" the terminal echoed.
    const char* text = INTERRUPTED;
    size_t size = sizeof INTERRUPTED - 1;
    if (!isatty(STDERR_FILENO)) ++text, --size;
    while (size > 0) {
        const ssize_t written = write(STDERR_FILENO, text, size);
        if (written <= 0) break;
        text += written;
        size -= static_cast<size_t>(written);
    }
    _exit(INTERRUPTED_STATUS);
}

}  // namespace

void end_on_interrupt() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGINT, &action, nullptr) != 0)
        fail(std::string("cannot take over Ctrl+C: ") + std::strerror(errno));
}
