// Reads typed lines through the program's own Windows console code and
// writes each back escaped, one per line, so that a test under Wine can
// compare exact bytes. It starts as the program does: Ctrl+C handler,
// console setup, "cls".
//
//   console_driver           "line:" and the line, for every line read
//   console_driver CHUNK     "read:" and each raw read of at most CHUNK bytes
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dialogue/console.h"
#include "dialogue/console_system.h"
#include "dialogue/interrupt.h"
#include "util/fail.h"

namespace {

// Printable ASCII stays, everything else becomes \xNN, so that the report
// is plain ASCII without blanks whatever the console does to other text.
void report(std::string_view label, std::string_view bytes) {
    std::string escaped(label);
    for (const unsigned char byte : bytes) {
        if (byte > ' ' && byte < 0x7f && byte != '\\') {
            escaped += static_cast<char>(byte);
        } else {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            escaped += code;
        }
    }
    std::printf("%s\n", escaped.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    end_on_interrupt();
    prepare_console();
    DWORD mode;
    const bool on_console = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
    // Says which way input is read, shows signs of the Morse text in UTF-8,
    // and then "cls" clears them away.
    std::printf("%s:•-╱é\n", on_console ? "console" : "pipe");
    start_clearing_console();
    finish_clearing_console();
    // The console now waits for keys.
    std::printf("ready\n");
    if (argc > 1) {
        const size_t chunk_size = std::strtoul(argv[1], nullptr, 10);
        std::string chunk(chunk_size, '\0');
        for (;;) {
            std::fflush(stdout);
            const size_t got = read_input(chunk.data(), chunk.size());
            if (got == 0) fail("end of input");
            report("read:", std::string_view(chunk).substr(0, got));
        }
    }
    for (;;) {
        std::string line, piece;
        while (!read_line_piece(piece)) line += piece;
        report("line:", line + piece);
    }
}
