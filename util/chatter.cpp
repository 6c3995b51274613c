#include "util/chatter.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "util/descriptors.h"
#include "util/gist.h"
#include "util/fail.h"

namespace {

std::FILE* caught = nullptr;

// The gist comes from the first line; a screenful of library messages is
// not read.
constexpr size_t READ_BACK_BYTES = 4096;

// Standard error is the real one again, and diagnostics go to it.
void put_back_standard_error() {
    const int kept = diagnostics_fd;
    duplicate_onto(kept, STANDARD_ERROR);
    diagnostics_fd = STANDARD_ERROR;
    close_descriptor(kept);
}

}  // namespace

void catch_chatter() {
    std::fflush(stderr);
    const int kept = duplicate(STANDARD_ERROR);
    // Not even a copy of standard error can be had: the diagnostic and the
    // libraries share it, as they would without catching.
    if (kept < 0) return;
    // Diagnostics go to the copy before the original is taken over, so that
    // none is lost at any moment.
    diagnostics_fd = kept;
    caught = open_scratch_file();
    if (caught == nullptr) {
        // Few descriptors left (ulimit -n): standard error's own number
        // takes the file, the lowest free one once it is closed.
        close_descriptor(STANDARD_ERROR);
        caught = open_scratch_file();
    }
    if (caught == nullptr) {
        put_back_standard_error();
        return;
    }
    if (descriptor_of(caught) != STANDARD_ERROR) duplicate_onto(descriptor_of(caught), STANDARD_ERROR);
}

void forget_chatter() {
    if (caught == nullptr) return;
    std::fflush(stderr);
    // Standard error shares the file's offset: it writes from the start
    // again.
    std::rewind(caught);
    empty_file(descriptor_of(caught));
}

std::string stop_catching_chatter() {
    if (caught == nullptr) return {};
    std::fflush(stderr);
    char text[READ_BACK_BYTES];
    std::rewind(caught);
    const size_t got = std::fread(text, 1, sizeof text, caught);
    std::fclose(std::exchange(caught, nullptr));
    put_back_standard_error();
    return gist_of(std::string_view(text, got));
}

void fail_with_chatter(const std::string& what) {
    const std::string chatter = stop_catching_chatter();
    if (chatter.empty() || what.find(chatter) != std::string::npos) fail(what);
    fail(what + " (" + chatter + ")");
}

void silence_chatter() {
    if (caught == nullptr) return;
    std::fflush(stderr);
    // Closed first, so that its descriptor is free for the null device.
    std::fclose(std::exchange(caught, nullptr));
    std::FILE* null = std::fopen(NULL_DEVICE, "wb");
    if (null == nullptr) {
        // Better the libraries' words than a file opened later on number 2.
        put_back_standard_error();
        return;
    }
    // Held open for the rest of the run where it took number 2 itself.
    if (descriptor_of(null) != STANDARD_ERROR) {
        duplicate_onto(descriptor_of(null), STANDARD_ERROR);
        std::fclose(null);
    }
}
