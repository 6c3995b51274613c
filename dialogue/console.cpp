#include "dialogue/console.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "dialogue/fail.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// Bytes read from standard input but not yet handed out as lines.
std::string pending;
size_t pending_start = 0;

constexpr size_t READ_CHUNK = 1 << 16;

#ifdef _WIN32
// A console hands out UTF-16; anything else (a pipe, a file) gives bytes.
size_t read_input(char* chunk, size_t size) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    if (!GetConsoleMode(input, &mode)) {
        const int got = _read(0, chunk, static_cast<unsigned>(size));
        if (got < 0) fail(std::string("cannot read standard input: ") + std::strerror(errno));
        return static_cast<size_t>(got);
    }
    wchar_t wide[4096];
    DWORD count = 0;
    if (!ReadConsoleW(input, wide, 4096, &count, nullptr))
        fail("cannot read the console (error " + std::to_string(GetLastError()) + ")");
    // Ctrl+Z at the start of a line is the console's end of input.
    if (count > 0 && wide[0] == L'\x1a') return 0;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(count),
                                          chunk, static_cast<int>(size), nullptr, nullptr);
    return static_cast<size_t>(bytes);
}
#else
size_t read_input(char* chunk, size_t size) {
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, chunk, size);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) fail(std::string("cannot read standard input: ") + std::strerror(errno));
    }
}
#endif

}  // namespace

void prepare_console() {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    // Text passes through as UTF-8 bytes; the console or a pipe gets them
    // unchanged apart from the usual CR LF line ends.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::setvbuf(stdout, nullptr, _IOFBF, READ_CHUNK);
}

void clear_console() {
    std::fflush(stdout);
#ifdef _WIN32
    [[maybe_unused]] const int ignored = std::system("cls");
#else
    [[maybe_unused]] const int ignored = std::system("clear");
#endif
}

std::string read_line() {
    size_t searched = pending_start;
    for (;;) {
        const size_t end = pending.find('\n', searched);
        if (end != std::string::npos) {
            size_t stop = end;
#ifdef _WIN32
            if (stop > pending_start && pending[stop - 1] == '\r') --stop;
#endif
            std::string line = pending.substr(pending_start, stop - pending_start);
            pending_start = end + 1;
            return line;
        }
        // No whole line is at hand: drop what was handed out, then wait.
        pending.erase(0, pending_start);
        pending_start = 0;
        searched = pending.size();
        std::fflush(stdout);
        char chunk[READ_CHUNK];
        const size_t got = read_input(chunk, sizeof chunk);
        if (got == 0) {
            if (pending.empty()) fail("end of input");
            return std::exchange(pending, std::string());
        }
        pending.append(chunk, got);
    }
}
