#include <io.h>
#include <windows.h>

#include <csignal>
#include <string>

#include "dialogue/interrupt.h"
#include "util/fail.h"

namespace {

// With the line ends the C library's text mode gives every other line on
// standard error, as this line is written past it.
constexpr auto INTERRUPTED = interrupted_line("\r\n");
// Long enough for a console, a file or a pipe with room to take the line.
constexpr DWORD MOST_WAIT_FOR_MESSAGE_MS = 200;

// The message and where it goes, for the thread that writes it.
struct Message {
    HANDLE to;
    const char* text;
    DWORD size;
};

DWORD WINAPI write_message(void* message) {
    const auto* m = static_cast<const Message*>(message);
    DWORD written;
    WriteFile(m->to, m->text, m->size, &written, nullptr);
    return 0;
}

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI on_interrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    // On a console the cursor may still stand after the prompt; elsewhere
    // the diagnostic is a line of its own already. Asked of where the
    // diagnostic goes: standard error itself is the null device by now.
    Message message{reinterpret_cast<HANDLE>(_get_osfhandle(diagnostics_fd)), INTERRUPTED.data(),
                    static_cast<DWORD>(INTERRUPTED.size())};
    DWORD mode;
    if (!GetConsoleMode(message.to, &mode)) message.text += 2, message.size -= 2;
    // A full pipe that nobody reads blocks a write until it is read, on
    // Windows as under Wine, and nothing can cut that write short: it is
    // made on a thread of its own, and the program ends without it if it
    // does not finish at once. The C library's write would hold a lock
    // that ending the program may want.
    const HANDLE writer = CreateThread(nullptr, 0, write_message, &message, 0, nullptr);
    if (writer != nullptr) WaitForSingleObject(writer, MOST_WAIT_FOR_MESSAGE_MS);
    // Ended at once, as _exit does on Linux: ExitProcess would first stop
    // the other threads wherever they are, then have the C library flush
    // its streams, and a lock held by a stopped thread (the main thread
    // writing, or still starting up) would then be waited for forever:
    // seen under Wine with Ctrl+C 150 ms after start. As on Linux, output
    // not yet flushed is dropped; the prompt and a line's code are flushed
    // before the program waits on them.
    TerminateProcess(GetCurrentProcess(), INTERRUPTED_STATUS);
    ExitProcess(INTERRUPTED_STATUS);  // only if that failed
}

}  // namespace

void end_on_interrupt() {
    if (!SetConsoleCtrlHandler(on_interrupt, TRUE))
        fail("cannot take over Ctrl+C (error " + std::to_string(GetLastError()) + ")");
}
