#include "dialogue/interrupt.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Only async-signal-safe calls from here on: the handler may cut into a
// read, a sleep or a write of stdio.
constexpr char INTERRUPTED[] = "\nditwell: interrupted\n";
constexpr int INTERRUPTED_STATUS = 128 + SIGINT;

#ifdef _WIN32
BOOL WINAPI on_interrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    _write(2, INTERRUPTED, sizeof INTERRUPTED - 1);
    ExitProcess(INTERRUPTED_STATUS);
}
#else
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
#endif

}  // namespace

void end_on_interrupt() {
#ifdef _WIN32
    SetConsoleCtrlHandler(on_interrupt, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
#endif
}
