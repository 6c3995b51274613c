#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogue/console.h"
#include "dialogue/console_input.h"
#include "util/fail.h"

void prepare_console() {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    // Text passes through as UTF-8 bytes; the console or a pipe gets them
    // unchanged apart from the usual CR LF line ends.
    _setmode(_fileno(stdin), _O_BINARY);
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
}

void clear_console() {
    std::fflush(stdout);
    [[maybe_unused]] const int ignored = std::system("cls");
}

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
