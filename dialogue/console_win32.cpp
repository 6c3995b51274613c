#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogue/console.h"
#include "dialogue/console_system.h"
#include "util/fail.h"

namespace {

constexpr DWORD MOST_UNITS_PER_READ = 4096;

// A console read may end between the two halves of a character beyond the
// Basic Multilingual Plane (a surrogate pair); the first half waits here for
// the second, so that neither becomes U+FFFD.
wchar_t dangling_high_surrogate = 0;

// Reads typed UTF-16 and hands it out as UTF-8.
size_t read_console(HANDLE console, char* chunk, size_t size) {
    // Every UTF-16 unit takes at most three bytes of UTF-8, and the two
    // units of a pair four; `size` must leave room for two units.
    const DWORD room = static_cast<DWORD>(std::min<size_t>(MOST_UNITS_PER_READ, size / 3));
    wchar_t wide[MOST_UNITS_PER_READ];
    for (;;) {
        DWORD carried = 0;
        if (dangling_high_surrogate != 0) wide[carried++] = dangling_high_surrogate;
        DWORD count = 0;
        if (!ReadConsoleW(console, wide + carried, room - carried, &count, nullptr)) {
            // Ctrl+C cuts a read short; its handler is ending the program.
            if (GetLastError() == ERROR_OPERATION_ABORTED) continue;
            fail("cannot read the console (error " + std::to_string(GetLastError()) + ")");
        }
        // So does a read that returns nothing: it is no end of input.
        if (count == 0) continue;
        // Ctrl+Z at the start of a line is the console's end of input.
        if (wide[carried] == L'\x1a') return 0;
        count += carried;
        dangling_high_surrogate = 0;
        if (IS_HIGH_SURROGATE(wide[count - 1])) dangling_high_surrogate = wide[--count];
        if (count == 0) continue;
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(count), chunk,
                                              static_cast<int>(size), nullptr, nullptr);
        if (bytes <= 0) fail("cannot convert typed text (error " + std::to_string(GetLastError()) + ")");
        return static_cast<size_t>(bytes);
    }
}

}  // namespace

void prepare_console() {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    // Typed text passes through as UTF-8 bytes, with its CR LF line ends.
    _setmode(_fileno(stdin), _O_BINARY);
    // On a console the bytes go to it unchanged, to be decoded as UTF-8. In
    // text mode the C library may first re-read them in its own locale, one
    // byte to a character, and "•" would show as three. A console starts a
    // new line at "\n" alone; pipes and files keep CR LF.
    DWORD mode;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
}

void start_clearing_console() {
    flush_out();
    [[maybe_unused]] const int ignored = std::system("cls");
}

void finish_clearing_console() {}

// A console hands out UTF-16; anything else (a pipe, a file) gives bytes.
// A program given no standard input, or one closed when it was started,
// has nothing to read, as on Linux: that is the end of input. Windows gives
// it no handle at all; Wine gives it one that cannot be read.
size_t read_input(char* chunk, size_t size) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return 0;
    DWORD mode;
    if (GetConsoleMode(input, &mode)) return read_console(input, chunk, size);
    const int got = _read(0, chunk, static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
    if (got < 0) {
        if (errno == EBADF || _doserrno == ERROR_INVALID_FUNCTION) return 0;
        fail(std::string("cannot read standard input: ") + std::strerror(errno));
    }
    return static_cast<size_t>(got);
}

// Typed lines and text files end in CR LF.
size_t line_break_at(std::string_view text, size_t line_start, size_t line_feed) {
    return line_feed > line_start && text[line_feed - 1] == '\r' ? line_feed - 1 : line_feed;
}

// A pipe whose reader has gone is "ended", "being closed" or "not
// connected" to Windows (ERROR_BROKEN_PIPE, ERROR_NO_DATA, and under Wine
// ERROR_PIPE_NOT_CONNECTED), which the C library calls an invalid argument.
int output_error() {
    if (_doserrno == ERROR_BROKEN_PIPE || _doserrno == ERROR_NO_DATA || _doserrno == ERROR_PIPE_NOT_CONNECTED)
        return EPIPE;
    return errno;
}
