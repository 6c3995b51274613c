// Memory under input that a careless script or a hostile user gives: one
// refused line of 200 MiB, endless NUL bytes from /dev/zero, and one long
// accepted line. The figure is the program's own peak resident memory
// (VmHWM in /proc), read while it still runs, so that neither the shell it
// runs "clear" with nor this process's forked copy counts.
//
// The child runs in the source tree, where assets/fx is, with the dummy
// audio driver. DITWELL_BENCH_BINARY, when set, names another build of the
// program to measure instead, for comparisons.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "dialogue_texts.h"
#include "ditwell_launch.h"
#include "paths.h"

namespace {

using namespace harness;
using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

constexpr size_t MiB = size_t{1} << 20;

Launch ditwell_in_source_tree(Stdio input) {
    Launch launch = ditwell_launch(harness::paths::sources, false);
    if (const char* other = std::getenv("DITWELL_BENCH_BINARY"); other != nullptr && *other != '\0')
        launch.argv.at(0) = other;
    launch.input = input;
    launch.errors = Stdio::null_device();
    return launch;
}

// What the child reads: `body_bytes` of `byte`, then `tail`, handed out in
// pieces of a 64 KiB block so that it never sits whole in this process.
struct Feed {
    std::string block;
    size_t body_bytes;
    std::string tail;

    std::string_view from(size_t at) const {
        if (at >= body_bytes) return std::string_view(tail).substr(std::min(at - body_bytes, tail.size()));
        const size_t offset = at % block.size();
        return std::string_view(block).substr(offset, std::min(block.size() - offset, body_bytes - at));
    }
};

Feed repeated(std::string_view pattern, size_t body_bytes, std::string_view tail) {
    Feed feed{{}, body_bytes, std::string(tail)};
    while (feed.block.size() + pattern.size() <= (1 << 16)) feed.block += pattern;
    return feed;
}

// Feeds the child and reads what it writes, keeping only the last 4 KiB of
// its output, until `done` holds for them; false if the child ended first or
// 120 s went by. `out_bytes` counts all the output.
bool run_until(Child& child, const Feed* feed, size_t& out_bytes,
               const std::function<bool(const std::string&)>& done) {
    size_t fed = 0;
    const Clock::time_point give_up = Clock::now() + 120s;
    while (!done(child.out)) {
        if (child.output < 0 || Clock::now() > give_up) return false;
        const size_t before = child.out.size();
        fed += pump(child, feed != nullptr ? feed->from(fed) : std::string_view(), 1s);
        out_bytes += child.out.size() - before;
        if (child.out.size() > 8192) child.out.erase(0, child.out.size() - 4096);
    }
    return true;
}

bool prompted(const std::string& out) { return out.find(PROMPT) != std::string::npos; }

// A field of /proc/<pid>/status, in MiB (the kernel gives kB).
double status_mib(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::strtod(line.c_str() + field.size(), nullptr) / 1024;
    return -1;
}

double peak_mib(pid_t pid) { return status_mib(pid, "VmHWM:"); }

double bytes_read(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("rchar:")) return std::strtod(line.c_str() + 6, nullptr);
    return -1;
}

// A line of 200 MiB of '!': refused once its first piece is converted, the
// rest read and dropped.
void BM_PeakMemory_RefusedLine200MiB(benchmark::State& state) {
    const Feed feed = repeated("!", 200 * MiB, "\n");
    for (auto _ : state) {
        Child child = spawn(ditwell_in_source_tree(Stdio::piped()));
        size_t out_bytes = 0;
        if (!run_until(child, nullptr, out_bytes, prompted)) return state.SkipWithError("no prompt");
        const double at_prompt = peak_mib(child.pid);
        child.out.clear();
        const Clock::time_point started = Clock::now();
        const auto refused_and_prompted = [](const std::string& out) {
            const size_t at = out.find(REFUSAL);
            return at != std::string::npos && out.find(PROMPT, at) != std::string::npos;
        };
        if (!run_until(child, &feed, out_bytes, refused_and_prompted))
            return state.SkipWithError("no refusal");
        const double seconds = Seconds(Clock::now() - started).count();
        state.SetIterationTime(seconds);
        state.counters["at_prompt_MiB"] = at_prompt;
        state.counters["peak_MiB"] = peak_mib(child.pid);
        state.counters["MiB_per_s"] = 200 / seconds;
        finish_child(child, Clock::now() + 60s);
    }
}

// Standard input is /dev/zero: one endless line of NUL bytes, refused at
// once and then read and dropped for 10 s; then SIGINT, which must end it
// with status 130.
void BM_PeakMemory_DevZero10s(benchmark::State& state) {
    for (auto _ : state) {
        Child child = spawn(ditwell_in_source_tree(Stdio::to_file("/dev/zero")));
        size_t out_bytes = 0;
        if (!run_until(child, nullptr, out_bytes, prompted)) return state.SkipWithError("no prompt");
        const double at_prompt = peak_mib(child.pid);
        const Clock::time_point started = Clock::now();
        while (Clock::now() - started < 10s) pump(child, {}, 100ms);
        state.SetIterationTime(Seconds(Clock::now() - started).count());
        state.counters["at_prompt_MiB"] = at_prompt;
        state.counters["peak_MiB"] = peak_mib(child.pid);
        state.counters["GB_read"] = bytes_read(child.pid) / 1e9;
        kill(child.pid, SIGINT);
        const Exit exit = finish_child(child, Clock::now() + 10s);
        if (exit.exit_code != 130) return state.SkipWithError("did not end with status 130 on SIGINT");
    }
}

// One accepted line of 16 MiB ("hello world " over and over), held as its
// Morse text: memory in proportion to that text. Its sound is cut short.
void BM_PeakMemory_AcceptedLine16MiB(benchmark::State& state) {
    constexpr size_t LINE = 16 * MiB;
    const Feed feed = repeated("hello world ", LINE, "\n");
    for (auto _ : state) {
        Child child = spawn(ditwell_in_source_tree(Stdio::piped()));
        size_t out_bytes = 0;
        if (!run_until(child, nullptr, out_bytes, prompted)) return state.SkipWithError("no prompt");
        const double at_prompt = peak_mib(child.pid);
        child.out.clear();
        out_bytes = 0;
        const Clock::time_point started = Clock::now();
        if (!run_until(child, &feed, out_bytes, [](const std::string& out) { return out.ends_with(RULE); }))
            return state.SkipWithError("the line was not shown");
        state.SetIterationTime(Seconds(Clock::now() - started).count());
        const double peak = peak_mib(child.pid);
        const double morse = static_cast<double>(out_bytes) / MiB;
        state.counters["at_prompt_MiB"] = at_prompt;
        state.counters["peak_MiB"] = peak;
        state.counters["morse_text_MiB"] = morse;
        state.counters["peak_over_prompt_per_input_byte"] = (peak - at_prompt) * MiB / LINE;
        state.counters["peak_over_prompt_per_morse_byte"] = (peak - at_prompt) / morse;
        kill(child.pid, SIGINT);
        finish_child(child, Clock::now() + 10s);
    }
}

}  // namespace

BENCHMARK(BM_PeakMemory_RefusedLine200MiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory_DevZero10s)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory_AcceptedLine16MiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
