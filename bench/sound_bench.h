// What the benchmarks that play through a sound server share: each run is
// one whole playing, timed by the clock; a run that cannot measure is
// skipped with its reason on stderr, and the program then ends with status 1.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ditwell_launch.h"

inline std::string benchmark_program = "bench";
inline bool any_benchmark_failed = false;

inline void fail(benchmark::State& state, const std::string& why) {
    any_benchmark_failed = true;
    std::fprintf(stderr, "%s: %s\n", benchmark_program.c_str(), why.c_str());
    state.SkipWithError(why.c_str());
}

// One iteration of a whole playing, in seconds of real time.
inline void once_in_real_time(benchmark::internal::Benchmark* registered) {
    registered->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
}

// The program in `workdir`, as a benchmark runs it. For measuring before and
// after a change side by side: DITWELL_BENCH_BINARY (for the Windows build
// DITWELL_BENCH_WINDOWS_EXE), when set, names another build to run instead
// of this tree's, and DITWELL_BENCH_SETTINGS, blank-separated NAME=VALUE,
// adds to its environment what a user might set (PULSE_LATENCY_MSEC=30, ...).
inline harness::Launch bench_launch(const std::filesystem::path& workdir, std::vector<std::string> env,
                                    const harness::Build& build = harness::native_build()) {
    if (const char* settings = std::getenv("DITWELL_BENCH_SETTINGS"); settings != nullptr) {
        std::istringstream words(settings);
        for (std::string setting; words >> setting;) env.push_back(setting);
    }
    harness::Launch launch = harness::ditwell_launch(workdir, false, env, build);
    const char* other = std::getenv(build.under_wine ? "DITWELL_BENCH_WINDOWS_EXE" : "DITWELL_BENCH_BINARY");
    // The program comes last, after what runs it.
    if (other != nullptr && *other != '\0') launch.argv.back() = other;
    return launch;
}

// Runs what was registered; 1 if a run failed or an argument is unknown.
inline int run_benchmarks(int argc, char** argv) {
    benchmark_program = std::filesystem::path(argv[0]).filename().string();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return any_benchmark_failed ? 1 : 0;
}
