#include "util/chatter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "util/descriptors.h"
#include "util/gist.h"
#include "util/fail.h"

#ifndef __has_feature
#define __has_feature(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#include <sanitizer/common_interface_defs.h>
#include <cstdint>
#endif

namespace {

// Standard error is a pipe while the libraries start: it needs no file
// system (a read-only /tmp, a sandbox that refuses memfd_create, a Windows
// user who may not write to the root of the drive), does not count against
// `ulimit -f`, and a thread reads it as it fills, so no library waits on it.
// Of what comes through, only the first bytes since the last forgetting are
// kept: the gist is the first line, and a decoder may write megabytes.
constexpr std::size_t KEPT_BYTES = 4096;

// Written through the pipe to learn that everything written before it has
// been read. Its first byte occurs in it only once, so a mark cut short by
// other bytes is found again from there.
// (The escape ends at the quote: a hex escape would take the "d" too.)
constexpr std::string_view MARK = "\x01" "ditwell: read up to here";

// The drain's bounded wait for a mark: it reads as fast as anyone writes, so
// this is only reached if it cannot run at all.
constexpr auto MARK_WAIT = std::chrono::seconds(2);

// Where standard error goes while the libraries start: it is left alone,
// it goes into the pipe, or into the null device when there is no room
// for a pipe.
enum class Catching { no, in_a_pipe, nowhere };
Catching catching = Catching::no;

#ifdef SIGXFSZ
// While the libraries start, a file of theirs that meets `ulimit -f` must
// not end the program: PulseAudio sizes its shared memory by ftruncate, which
// then fails as a write would. Standard output's own files keep the signal
// as the user left it.
using SignalHandler = void (*)(int);
SignalHandler file_size_handler = SIG_DFL;
void hold_off_file_size_signal() { file_size_handler = std::signal(SIGXFSZ, SIG_IGN); }
void restore_file_size_signal() { std::signal(SIGXFSZ, file_size_handler); }
#else
void hold_off_file_size_signal() {}
void restore_file_size_signal() {}
#endif

// Shared with the thread that reads the pipe. Never destroyed: the thread may
// still be reading, from a program the libraries started that holds the pipe
// open, while exit runs.
struct Drained {
    std::mutex lock;
    std::condition_variable marked;
    std::string words;         // what came since the last mark, its first bytes
    std::string before_mark;   // the same up to the last mark
    unsigned long marks_read = 0;
};
Drained& drained = *new Drained;

void keep(std::string_view bytes) {
    std::string& words = drained.words;
    words.append(bytes.substr(0, KEPT_BYTES - std::min(KEPT_BYTES, words.size())));
}

void drain(int pipe_end) {
    char bytes[4096];
    std::size_t matched = 0;  // of the mark, so far
    for (long got; (got = read_some(pipe_end, bytes, sizeof bytes)) > 0;) {
        const std::lock_guard hold(drained.lock);
        for (const char byte : std::string_view(bytes, static_cast<std::size_t>(got))) {
            if (byte == MARK[matched]) {
                if (++matched < MARK.size()) continue;
                matched = 0;
                drained.before_mark = std::move(drained.words);
                drained.words.clear();
                ++drained.marks_read;
                drained.marked.notify_all();
                continue;
            }
            keep(MARK.substr(0, matched));
            matched = byte == MARK[0] ? 1 : 0;
            if (matched == 0) keep(std::string_view(&byte, 1));
        }
    }
    close_descriptor(pipe_end);
}

// What was written to standard error until now, its first bytes, once the
// drain has read it all; what comes after is kept for the next call.
std::string read_up_to_now() {
    std::fflush(stderr);
    std::unique_lock hold(drained.lock);
    const unsigned long marks = drained.marks_read;
    hold.unlock();
    if (write_some(STANDARD_ERROR, MARK.data(), MARK.size()) != static_cast<long>(MARK.size())) return {};
    hold.lock();
    drained.marked.wait_for(hold, MARK_WAIT, [&] { return drained.marks_read != marks; });
    return std::exchange(drained.before_mark, {});
}

// Where diagnostics go, the sanitizers' reports too: in a sanitizer build a
// report raised while standard error is caught or silenced must still be
// seen.
void send_diagnostics_to(int fd) {
    diagnostics_fd = fd;
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
#endif
}

#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
}  // namespace
// Now that the leak checker reports where diagnostics go, the suppressions
// it used (the audio libraries' own leaks) would stand after the program's
// one line: they are no finding.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
namespace {
#endif

// Standard error is the real one again, and diagnostics go to it.
void put_back_standard_error() {
    const int kept = diagnostics_fd;
    duplicate_onto(kept, STANDARD_ERROR);
    send_diagnostics_to(STANDARD_ERROR);
    close_descriptor(kept);
}

// Standard error goes to the null device: better the libraries' words lost
// than on the console. False if it cannot be opened.
bool silence_standard_error() {
    std::FILE* null = std::fopen(NULL_DEVICE, "wb");
    if (null == nullptr) return false;
    // Held open for the rest of the run where it took number 2 itself.
    if (descriptor_of(null) != STANDARD_ERROR) {
        duplicate_onto(descriptor_of(null), STANDARD_ERROR);
        std::fclose(null);
    }
    return true;
}

// Standard error becomes the writing end of a pipe whose reading end a
// thread drains. False, with standard error as it was, if there is no room
// for the pipe (two descriptors) or the thread.
bool catch_in_a_pipe() {
    int ends[2];
    if (open_pipe(ends) != 0) return false;
    try {
        std::thread(drain, ends[0]).detach();
    } catch (const std::system_error&) {
        close_descriptor(ends[0]);
        close_descriptor(ends[1]);
        return false;
    }
    duplicate_onto(ends[1], STANDARD_ERROR);
    close_descriptor(ends[1]);
    return true;
}

}  // namespace

void catch_chatter() {
    hold_off_file_size_signal();
    std::fflush(stderr);
    const int kept = duplicate(STANDARD_ERROR);
    // Not even a copy of standard error can be had: the diagnostic and the
    // libraries share it, as they would without catching.
    if (kept < 0) return;
    // Diagnostics go to the copy before the original is taken over, so that
    // none is lost at any moment.
    send_diagnostics_to(kept);
    if (catch_in_a_pipe()) {
        catching = Catching::in_a_pipe;
        return;
    }
    // Too few descriptors for a pipe (ulimit -n): the libraries' words are
    // dropped, and a failure is told without them. The null device takes
    // standard error's own number.
    close_descriptor(STANDARD_ERROR);
    if (silence_standard_error())
        catching = Catching::nowhere;
    else
        put_back_standard_error();
}

void forget_chatter() {
    if (catching == Catching::in_a_pipe) read_up_to_now();
}

namespace {

// Puts standard error back and returns what was caught since it was last
// forgotten, its first bytes.
std::string stop_catching_words() {
    restore_file_size_signal();
    if (catching == Catching::no) return {};
    std::string words = catching == Catching::in_a_pipe ? read_up_to_now() : std::string();
    catching = Catching::no;
    // The pipe's writing end closes with this, and the drain ends; the
    // copy's descriptor is free again.
    put_back_standard_error();
    return words;
}

// The line of `words` that tells why `what` failed: the first one from the
// library that `what` names ("ALSA: ..." and "ALSA lib ..."), for another
// thread may have spoken first (SDL's ALSA driver looks for devices all
// the while, and ALSA's PulseAudio plugin says what it lacks); else the
// first line.
std::string_view telling_line(std::string_view words, const std::string& what) {
    for (std::string_view rest = words; !rest.empty();) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        const std::string_view library = line.substr(0, line.find_first_of(" :"));
        if (library.size() >= 3 && what.find(std::string(library) + ": ") != std::string::npos) return line;
    }
    return words;
}

}  // namespace

std::string stop_catching_chatter() { return gist_of(stop_catching_words()); }

void fail_with_chatter(const std::string& what) {
    const std::string words = stop_catching_words();
    const std::string chatter = gist_of(telling_line(words, what));
    if (chatter.empty() || what.find(chatter) != std::string::npos) fail(what);
    fail(what + " (" + chatter + ")");
}

void silence_chatter() {
    restore_file_size_signal();
    const Catching was = std::exchange(catching, Catching::no);
    if (was != Catching::in_a_pipe) return;
    std::fflush(stderr);
    // Better the libraries' words than a file opened later on number 2.
    if (!silence_standard_error()) put_back_standard_error();
}
