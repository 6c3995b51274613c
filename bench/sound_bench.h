// What the benchmarks that play through a sound server share: each run is
// one whole playing, timed by the clock; a run that cannot measure is
// skipped with its reason on stderr, and the program then ends with status 1.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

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

// Runs what was registered; 1 if a run failed or an argument is unknown.
inline int run_benchmarks(int argc, char** argv) {
    benchmark_program = std::filesystem::path(argv[0]).filename().string();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return any_benchmark_failed ? 1 : 0;
}
