// Whole-program figures: the built program runs as a child, fed through a
// pipe as a script or a paste would feed it, with its output read and thrown
// away. Start-up (the shell that runs "clear", SDL and the mixer coming up,
// both clips decoded) is part of every run, because a user pays for it too;
// the figures that leave it out say so in their names.
//
// The child runs in the source tree, where assets/fx is, with the dummy
// audio driver, so no sound card or sound server is needed. The idle figure
// is therefore the dummy driver's mixing thread plus the program's own
// waiting; a real device mixes at the same pace.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_launch.h"
#include "paths.h"
#include "server_tools.h"
#include "wine_prefix.h"

// The program that loads the libraries alone, as this tree built it (its
// generated program_bench_paths.cpp).
namespace bench {
extern const char* const library_load_probe;
}  // namespace bench

namespace {

using namespace harness;
using Seconds = std::chrono::duration<double>;

// What the child reads: `body_bytes` of `pattern` over and over, then
// `tail`. It is handed out in pieces of a 64 KiB block, so that even large
// inputs never sit whole in this process: whatever this process holds when it
// forks is copied into the child and counts towards the child's peak memory.
class Feed {
public:
    Feed(std::string_view pattern, size_t body_bytes, std::string_view tail)
        : pattern_size_(pattern.size()), body_bytes_(body_bytes), tail_(tail) {
        if (pattern.empty()) return;
        while (block_.size() + pattern.size() <= (size_t{1} << 16) || block_.empty())
            block_.append(pattern);
    }
    static Feed just(std::string_view text) { return Feed({}, 0, text); }

    size_t size() const { return body_bytes_ + tail_.size(); }

    // The bytes from `at` on, as many as are at hand in one piece.
    std::string_view from(size_t at) const {
        if (at >= body_bytes_) return std::string_view(tail_).substr(at - body_bytes_);
        const size_t offset = at % pattern_size_;
        return std::string_view(block_).substr(offset, std::min(block_.size() - offset, body_bytes_ - at));
    }

private:
    std::string block_;
    size_t pattern_size_ = 0;
    size_t body_bytes_ = 0;
    std::string tail_;
};

struct Options {
    // Keep standard input open and empty until the first prompt shows, then
    // wait this long before feeding it; otherwise feed it from the start.
    bool hold_until_prompt = false;
    std::chrono::milliseconds idle_at_prompt{0};
    // A run that takes longer than this is killed and reported as failed.
    std::chrono::seconds limit{60};
    Build build = native_build();
};

struct Run {
    std::string prompt;  // as the build writes it
    std::string error;   // empty when the run went as expected
    Clock::time_point launched, prompt_seen, input_closed, reaped;
    bool prompt_found = false;
    std::string out_head;  // the first 64 KiB of standard output
    size_t out_bytes = 0;
    size_t out_lines = 0;
    std::string err;
    Exit exit;

    double cpu_seconds() const { return exit.cpu_seconds(); }
    double peak_rss_mib() const { return exit.peak_rss_mib(); }
    double seconds() const { return Seconds(reaped - launched).count(); }
    double seconds_to_prompt() const { return Seconds(prompt_seen - launched).count(); }
};

constexpr size_t HEAD_BYTES = size_t{1} << 16;

// Counts what the child has written since the last call, and keeps the
// head of it, so that large outputs never sit whole in this process.
void take_output(Child& child, Run& run) {
    const std::string_view piece = child.out;
    run.out_bytes += piece.size();
    run.out_lines += static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
    if (run.out_head.size() < HEAD_BYTES)
        run.out_head.append(piece.substr(0, HEAD_BYTES - run.out_head.size()));
    if (!run.prompt_found && run.out_head.find(run.prompt) != std::string::npos) {
        run.prompt_found = true;
        run.prompt_seen = Clock::now();
    }
    child.out.clear();
}

// Runs the program once, start to end, and reaps it with its resource usage.
Run run_ditwell(const Feed& feed, const Options& options) {
    Run run;
    run.prompt = through_pipes(options.build, PROMPT);
    run.launched = Clock::now();
    Child child;
    try {
        child = spawn(ditwell_launch(harness::paths::sources, false, {}, options.build));
    } catch (const std::exception& e) {
        run.error = e.what();
        return run;
    }
    size_t fed = 0;
    const Clock::time_point give_up = run.launched + options.limit;

    while (child.output >= 0 || child.errors >= 0) {
        const Clock::time_point now = Clock::now();
        if (now >= give_up) break;
        // Feeding starts at once, or once the prompt has stood for the idle time.
        bool may_feed = child.input >= 0;
        Clock::time_point feed_from = now;
        if (options.hold_until_prompt) {
            may_feed = may_feed && run.prompt_found;
            if (run.prompt_found) feed_from = run.prompt_seen + options.idle_at_prompt;
        }
        if (may_feed && now >= feed_from && fed == feed.size()) {
            close_input(child);
            may_feed = false;
        }
        const bool feeding = may_feed && now >= feed_from;
        auto wake = give_up;
        if (may_feed && !feeding) wake = std::min(wake, feed_from);
        fed += pump(child, feeding ? feed.from(fed) : std::string_view(),
                    std::chrono::ceil<std::chrono::milliseconds>(wake - now));
        // Closed by us, or because the program stopped reading early.
        if (child.input < 0 && run.input_closed == Clock::time_point()) run.input_closed = Clock::now();
        take_output(child, run);
    }
    const bool ended = child.output < 0 && child.errors < 0;
    if (!ended) run.error = "the program did not end in time; killed it";
    run.err = child.err;
    run.exit = ended ? reap(child) : stop(child, std::chrono::milliseconds(0));
    run.reaped = Clock::now();
    if (!run.error.empty()) return run;
    if (run.exit.exit_code != 1)
        run.error = "the program did not end with status 1 (status " + std::to_string(run.exit.status) + ")";
    else if (run.err.find(through_pipes(options.build, END_OF_INPUT)) == std::string::npos)
        run.error = "no \"ditwell: end of input\" on standard error: " + run.err;
    else if (!run.prompt_found)
        run.error = "no prompt on standard output";
    else if (fed != feed.size())
        run.error = "the program stopped reading after " + std::to_string(fed) + " bytes";
    return run;
}

// `command` with nothing to read and its output thrown away, in the
// program's environment and folder.
Launch quiet_launch(std::vector<std::string> command) {
    Launch launch;
    launch.argv = std::move(command);
    launch.env = ditwell_environment();
    launch.workdir = harness::paths::sources;
    launch.input = launch.output = launch.errors = Stdio::null_device();
    return launch;
}

// What a child forked from this process counts as its peak memory before it
// runs a single instruction of its own: Linux carries the resident anonymous
// memory of the forked copy into ru_maxrss across execve. Measured by running
// /bin/true the same way, so a figure close to it would be this process's
// doing, not the program's.
double fork_floor_mib() {
    try {
        Child child = spawn(quiet_launch({"/bin/true"}));
        return reap(child).peak_rss_mib();
    } catch (const std::exception&) {
        return -1;
    }
}

// True (and the benchmark marked failed) when the run went wrong.
bool failed(benchmark::State& state, const Run& run) {
    if (run.error.empty()) return false;
    state.SkipWithError(run.error.c_str());
    return true;
}

double mean(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// User plus system CPU so far of the Wine server of the tests' prefix (the
// one whose environment names it), in seconds; 0 when there is none.
double wineserver_cpu_seconds() {
    namespace fs = std::filesystem;
    const std::string wanted = std::string("WINEPREFIX=") + harness::paths::wine_prefix;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (read_text(entry.path() / "comm").rfind("wineserver", 0) != 0) continue;
        const std::string variables = read_text(entry.path() / "environ");
        if (variables.find(wanted + '\0') == std::string::npos) continue;
        return cpu_seconds_so_far(std::stoi(pid));
    }
    return 0;
}

// Start-up to the first prompt: what someone waits after pressing Enter on
// the command. One untimed launch first, so the figures are for a warm page
// cache, as on any launch but the first after boot.
void startup_to_prompt(benchmark::State& state, const Build& build) {
    Options hold;
    hold.hold_until_prompt = true;
    hold.build = build;
    if (failed(state, run_ditwell(Feed::just(""), hold))) return;
    std::vector<double> ms;
    for (auto _ : state) {
        const Run run = run_ditwell(Feed::just(""), hold);
        if (failed(state, run)) return;
        state.SetIterationTime(run.seconds_to_prompt());
        ms.push_back(run.seconds_to_prompt() * 1e3);
    }
    state.counters["mean_ms"] = mean(ms);
    state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["min_ms"] = *std::min_element(ms.begin(), ms.end());
}

void BM_StartupToPrompt(benchmark::State& state) { startup_to_prompt(state, native_build()); }

// Milliseconds from launch to exit of `command`, the mean of 20 runs after an
// untimed one, with nothing to read and its output thrown away.
double mean_launch_ms(const std::vector<std::string>& command) {
    const Launch launch = quiet_launch(command);
    std::vector<double> ms;
    for (int i = 0; i <= 20; ++i) {
        const Clock::time_point launched = Clock::now();
        try {
            Child child = spawn(launch);
            reap(child);
        } catch (const std::exception&) {
            return -1;
        }
        if (i > 0) ms.push_back(Seconds(Clock::now() - launched).count() * 1e3);
    }
    return mean(ms);
}

// Where start-up goes, to set against the time to the first prompt: a bare
// launch of /bin/true, a launch that loads the program's libraries and ends
// at once, and the shell the program runs "clear" with. What the prompt
// takes beyond the first and the last is SDL and the mixer starting and
// the clips being decoded. The time column is loading plus clearing.
void BM_StartupParts(benchmark::State& state) {
    double bare = 0, libraries = 0, clear = 0;
    for (auto _ : state) {
        bare = mean_launch_ms({"/bin/true"});
        libraries = mean_launch_ms({bench::library_load_probe});
        clear = mean_launch_ms({"/bin/sh", "-c", "clear"});
        if (bare < 0 || libraries < 0 || clear < 0) {
            state.SkipWithError("cannot launch");
            return;
        }
        state.SetIterationTime((libraries + clear) / 1e3);
    }
    state.counters["bare_launch_ms"] = bare;
    state.counters["load_libraries_ms"] = libraries;
    state.counters["clear_command_ms"] = clear;
}

constexpr size_t REFUSED_LINES = 100000;
constexpr std::string_view REFUSED_LINE = "hello!\n";

Feed refused_lines() { return Feed(REFUSED_LINE, REFUSED_LINES * REFUSED_LINE.size(), ""); }

// Each refused line gives the prompt's line break and the refusal's; the
// final prompt, answered by the end of input, gives one more.
bool all_refused(benchmark::State& state, const Run& run, size_t lines) {
    if (run.out_lines == 2 * lines + 1 && run.out_head.find(REFUSAL) != std::string::npos)
        return true;
    state.SkipWithError(("expected " + std::to_string(lines) + " refusals, got " +
                         std::to_string(run.out_lines) + " output lines")
                            .c_str());
    return false;
}

// Milliseconds from launch to exit of runs that meet the end of input at
// once: start-up and ending, to set against runs that have work to do. The
// mean of five; negative (and the benchmark marked failed) when a run failed.
double startup_only_ms(benchmark::State& state) {
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        const Run run = run_ditwell(Feed::just(""), {});
        if (failed(state, run)) return -1;
        ms.push_back(run.seconds() * 1e3);
    }
    return mean(ms);
}

// Mean milliseconds from launch to exit over the benchmark's iterations, each
// run fed `feed` and expected to refuse `refusals` lines; -1 (and the
// benchmark marked failed) when a run goes wrong.
double mean_refusing_run_ms(benchmark::State& state, const Feed& feed, size_t refusals) {
    std::vector<double> run_ms;
    for (auto _ : state) {
        const Run run = run_ditwell(feed, {});
        if (failed(state, run) || !all_refused(state, run, refusals)) return -1;
        state.SetIterationTime(run.seconds());
        run_ms.push_back(run.seconds() * 1e3);
    }
    return mean(run_ms);
}

// Lines per second from launch to exit, start-up included. Start-up alone is
// timed as well, so the share it takes and the rate without it can be told
// apart.
void BM_RefusedLines100k(benchmark::State& state) {
    const double startup = startup_only_ms(state);
    if (startup < 0) return;
    const double whole = mean_refusing_run_ms(state, refused_lines(), REFUSED_LINES);
    if (whole < 0) return;
    state.counters["lines_per_s"] = REFUSED_LINES / (whole / 1e3);
    state.counters["startup_ms"] = startup;
    state.counters["startup_share_pct"] = 100 * startup / whole;
    state.counters["lines_per_s_after_startup"] = REFUSED_LINES / ((whole - startup) / 1e3);
}

// Peak resident memory of the child (with the shell it starts for "clear",
// whichever is larger), for one run of `feed`.
void peak_memory(benchmark::State& state, const Feed& feed, std::string_view expected,
                 size_t refusals) {
    const double floor = fork_floor_mib();
    double peak = 0;
    for (auto _ : state) {
        const Run run = run_ditwell(feed, {});
        if (failed(state, run)) return;
        if (run.out_head.find(expected) == std::string::npos) {
            state.SkipWithError(("no \"" + std::string(expected) + "\" in the output").c_str());
            return;
        }
        if (refusals > 0 && !all_refused(state, run, refusals)) return;
        state.SetIterationTime(run.seconds());
        peak = std::max(peak, run.peak_rss_mib());
    }
    state.counters["peak_rss_MiB"] = peak;
    state.counters["fork_floor_MiB"] = floor;
}

// A short session as typed: one word that sounds (SOS, nine beeps and their
// waits) and one line with a character outside the book.
void BM_PeakMemory_ShortSession(benchmark::State& state) {
    peak_memory(state, Feed::just("sos\nHi there!\n"), shown("\u2022\u2022\u2022 --- \u2022\u2022\u2022"), 0);
}

void BM_PeakMemory_RefusedLines100k(benchmark::State& state) {
    peak_memory(state, refused_lines(), REFUSAL, REFUSED_LINES);
}

// One line of a mebibyte, punctuation and a non-ASCII letter, none of it in
// the book: the whole line and its Morse text are held at once.
Feed refused_line_1mib() {
    return Feed("\u00e9!\u00e9?\u00e9.\u00e9,\u00e9;:", size_t{1} << 20, "\n");
}

void BM_PeakMemory_RefusedLine1MiB(benchmark::State& state) {
    peak_memory(state, refused_line_1mib(), REFUSAL, 1);
}

// The same line for its time: reading it, converting it once in a fresh
// process and refusing it, start-up taken off. This is the conversion as the
// program meets it, with none of the memory its output grows into mapped yet.
void BM_RefusedLine1MiB(benchmark::State& state) {
    const double startup = startup_only_ms(state);
    if (startup < 0) return;
    const Feed feed = refused_line_1mib();
    const double whole = mean_refusing_run_ms(state, feed, 1);
    if (whole < 0) return;
    const double line_ms = whole - startup;
    state.counters["startup_ms"] = startup;
    state.counters["line_ms_after_startup"] = line_ms;
    state.counters["MB_per_s_after_startup"] = static_cast<double>(feed.size()) / 1e6 / (line_ms / 1e3);
}

// CPU spent while the prompt stands for 10 s with nobody typing. The cost of
// starting and ending is taken from runs that end as soon as the prompt
// shows, and subtracted.
void idle_cpu_at_prompt(benchmark::State& state, const Build& build) {
    constexpr std::chrono::seconds IDLE{10};
    Options hold;
    hold.hold_until_prompt = true;
    hold.build = build;
    // Under Wine, the prefix's server works for the program too; its CPU is
    // taken the same way.
    std::vector<double> baseline_ms, server_baseline_ms;
    for (int i = 0; i < 5; ++i) {
        const double server_before = wineserver_cpu_seconds();
        const Run run = run_ditwell(Feed::just(""), hold);
        if (failed(state, run)) return;
        baseline_ms.push_back(run.cpu_seconds() * 1e3);
        server_baseline_ms.push_back((wineserver_cpu_seconds() - server_before) * 1e3);
    }
    Options idle = hold;
    idle.idle_at_prompt = IDLE;
    std::vector<double> idle_ms, idle_s, server_ms;
    for (auto _ : state) {
        const double server_before = wineserver_cpu_seconds();
        const Run run = run_ditwell(Feed::just(""), idle);
        if (failed(state, run)) return;
        server_ms.push_back((wineserver_cpu_seconds() - server_before) * 1e3 - mean(server_baseline_ms));
        state.SetIterationTime(run.seconds());
        idle_ms.push_back(run.cpu_seconds() * 1e3 - mean(baseline_ms));
        idle_s.push_back(Seconds(run.input_closed - run.prompt_seen).count());
    }
    const double cpu_ms = mean(idle_ms), waited_s = mean(idle_s);
    state.counters["startup_cpu_ms"] = mean(baseline_ms);
    state.counters["idle_cpu_ms_per_10s"] = cpu_ms * 10.0 / waited_s;
    state.counters["idle_core_pct"] = cpu_ms / 1e3 / waited_s * 100;
    if (build.under_wine) {
        state.counters["wineserver_startup_cpu_ms"] = mean(server_baseline_ms);
        state.counters["wineserver_idle_cpu_ms_per_10s"] = mean(server_ms) * 10.0 / waited_s;
    }
}

void BM_IdleCpuAtPrompt(benchmark::State& state) { idle_cpu_at_prompt(state, native_build()); }

// The portable Linux build, when the tree was configured with it: the
// program the packages carry, measured in the same run as the native one.
const bool portable_registered = [] {
    const Build* portable = portable_build();
    if (portable == nullptr) return false;
    benchmark::RegisterBenchmark("BM_StartupToPrompt/portable", startup_to_prompt, *portable)
        ->Iterations(20)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_IdleCpuAtPrompt/portable", idle_cpu_at_prompt, *portable)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

// The Windows build under Wine, when the tree was configured with it, in a
// Wine prefix of its own for the run: Wine's figures, not Windows'.
std::optional<WinePrefix> wine_prefix;
const bool windows_registered = [] {
    const Build* windows = wine_build();
    if (windows == nullptr) return false;
    wine_prefix.emplace();
    benchmark::RegisterBenchmark("BM_StartupToPrompt/windows_under_wine", startup_to_prompt, *windows)
        ->Iterations(20)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_IdleCpuAtPrompt/windows_under_wine", idle_cpu_at_prompt, *windows)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK(BM_StartupToPrompt)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupParts)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefusedLines100k)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory_ShortSession)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory_RefusedLines100k)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory_RefusedLine1MiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefusedLine1MiB)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCpuAtPrompt)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
