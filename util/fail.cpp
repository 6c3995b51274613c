#include "util/fail.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "util/descriptors.h"

volatile std::sig_atomic_t diagnostics_fd = STANDARD_ERROR;

namespace {

void (*pending_settle)() = nullptr;

// Long enough for any path and library message; a longer one is cut.
constexpr size_t LINE_BYTES = 4096;

}  // namespace

void settle_before_failing(void (*settle)()) { pending_settle = settle; }

void fail(std::string_view what) {
    if (pending_settle != nullptr) std::exchange(pending_settle, nullptr)();
    // Output that failed once is not tried again.
    if (!std::ferror(stdout)) std::fflush(stdout);
    const int fd = diagnostics_fd;
    char line[LINE_BYTES];
    size_t size = 0;
    const auto put = [&](std::string_view text) {
        text = text.substr(0, LINE_BYTES - 1 - size);
        std::memcpy(line + size, text.data(), text.size());
        size += text.size();
    };
    // On a terminal the cursor still sits after the prompt; start afresh so
    // the diagnostic stands on a line of its own.
    if (is_terminal(fd)) put("\n");
    put(DIAGNOSTIC_PREFIX);
    put(what);
    line[size++] = '\n';
    // In one piece, so that the line arrives whole.
    for (size_t done = 0; done < size;) {
        const long written = write_some(fd, line + done, size - done);
        if (written <= 0) break;
        done += static_cast<size_t>(written);
    }
    std::exit(EXIT_FAILURE);
}
