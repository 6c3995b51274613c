#include "dialogue/console.h"

#include <cstdio>
#include <string>
#include <utility>

#include "dialogue/console_input.h"
#include "util/fail.h"

namespace {

// Bytes read from standard input but not yet handed out as lines.
std::string pending;
size_t pending_start = 0;

constexpr size_t READ_CHUNK = 1 << 16;

}  // namespace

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
