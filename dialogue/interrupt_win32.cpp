#include <io.h>
#include <windows.h>

#include <csignal>
#include <string>

#include "dialogue/interrupt.h"
#include "util/fail.h"

namespace {

constexpr char INTERRUPTED[] = "\nditwell: interrupted\n";
constexpr int INTERRUPTED_STATUS = 128 + SIGINT;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI on_interrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    // On a console the cursor may still stand after the prompt; elsewhere
    // the diagnostic is a line of its own already. Asked of where the
    // diagnostic goes: standard error itself is the null device by now.
    const char* text = INTERRUPTED;
    DWORD mode;
    const auto errors = reinterpret_cast<HANDLE>(_get_osfhandle(diagnostics_fd));
    if (!GetConsoleMode(errors, &mode)) ++text;
    _write(diagnostics_fd, text, static_cast<unsigned>(INTERRUPTED + sizeof INTERRUPTED - 1 - text));
    ExitProcess(INTERRUPTED_STATUS);
}

}  // namespace

void end_on_interrupt() {
    if (!SetConsoleCtrlHandler(on_interrupt, TRUE))
        fail("cannot take over Ctrl+C (error " + std::to_string(GetLastError()) + ")");
}
