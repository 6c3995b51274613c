#include <io.h>
#include <windows.h>

#include <csignal>

#include "dialogue/interrupt.h"

namespace {

constexpr char INTERRUPTED[] = "\nditwell: interrupted\n";
constexpr int INTERRUPTED_STATUS = 128 + SIGINT;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI on_interrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    _write(2, INTERRUPTED, sizeof INTERRUPTED - 1);
    ExitProcess(INTERRUPTED_STATUS);
}

}  // namespace

void end_on_interrupt() { SetConsoleCtrlHandler(on_interrupt, TRUE); }
