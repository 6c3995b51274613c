// How fast one typed line becomes Morse text, apart from reading, printing and
// sound. A line of a mebibyte is far beyond what anyone types, but it is what
// a pasted file or a pipe can hand the program, and it makes the per-byte
// cost stand out from the per-call cost. Reported in input bytes per second.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <string_view>

#include "morse/text_to_morse.h"

namespace {

constexpr size_t LINE_BYTES = size_t{1} << 20;

// Repeats `pattern` up to `bytes`; every pattern here is cut only between
// whole characters, because its length divides `bytes`.
std::string repeated(std::string_view pattern, size_t bytes) {
    std::string line;
    line.reserve(bytes);
    while (line.size() < bytes) line.append(pattern.substr(0, bytes - line.size()));
    return line;
}

// Letters of both cases (upper case is accepted by lowering), figures and
// blanks, as someone would type them, all in the book.
constexpr std::string_view ACCEPTED =
    "The quick brown fox 1 jumps over 23 lazy dogs at 4567 Elm Road 8";

// Punctuation and a non-ASCII letter, none of it in the book, so every
// character turns into the marker.
constexpr std::string_view REFUSED = "\u00e9!\u00e9?\u00e9.\u00e9,\u00e9;:";

// So that repeated() never cuts a character in two.
static_assert(LINE_BYTES % ACCEPTED.size() == 0 && LINE_BYTES % REFUSED.size() == 0);

// Whether each conversion starts with the memory its output grows into
// already mapped (as in a long run of lines, once the allocator has settled)
// or with it handed back to the system first (as for the first long line of
// a fresh process, where every page of the growing output faults in).
enum class Memory { Reused, Fresh };

void convert(benchmark::State& state, std::string_view pattern, bool expect_marker,
             Memory memory) {
    const std::string line = repeated(pattern, LINE_BYTES);
    // One untimed conversion checks that the line is what it claims to be.
    const std::string first = text_to_morse(line);
    if ((first.find(UNKNOWN_MARKER) != std::string::npos) != expect_marker) {
        state.SkipWithError(expect_marker ? "the refused line was accepted"
                                          : "the accepted line was refused");
        return;
    }
    for (auto _ : state) {
        if (memory == Memory::Fresh) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
        std::string morse = text_to_morse(line);
        benchmark::DoNotOptimize(morse.data());
        benchmark::ClobberMemory();
    }
    // bytes_per_second counts in binary units (M is 2^20); MB_per_s is the
    // decimal figure the target is set in.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
    state.counters["MB_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * line.size()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["morse_bytes_per_line_byte"] =
        static_cast<double>(first.size()) / static_cast<double>(line.size());
}

void BM_TextToMorse_Accepted1MiB(benchmark::State& state) {
    convert(state, ACCEPTED, false, Memory::Reused);
}
void BM_TextToMorse_Refused1MiB(benchmark::State& state) {
    convert(state, REFUSED, true, Memory::Reused);
}
void BM_TextToMorse_Accepted1MiB_FreshMemory(benchmark::State& state) {
    convert(state, ACCEPTED, false, Memory::Fresh);
}
void BM_TextToMorse_Refused1MiB_FreshMemory(benchmark::State& state) {
    convert(state, REFUSED, true, Memory::Fresh);
}

}  // namespace

BENCHMARK(BM_TextToMorse_Accepted1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextToMorse_Refused1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextToMorse_Accepted1MiB_FreshMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextToMorse_Refused1MiB_FreshMemory)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
