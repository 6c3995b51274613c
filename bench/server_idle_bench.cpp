// What the mixing buffer costs and buys through a real sound server: the
// program plays through a private sound server into a null sink, as in
// onset_bench, by each way a desktop gives it to one (a PulseAudio daemon;
// a PipeWire graph through SDL's PipeWire driver; the same graph through
// SDL's PulseAudio driver and PipeWire's PulseAudio protocol), each a
// benchmark of its own: IdleCpu/pulseaudio, IdleCpu/pipewire, ...
//
// IdleCpu: the program's CPU (user plus system, from /proc) while it waits
// 10 s at the prompt. SDL's audio thread keeps streaming silence to the
// server all that time, one mixing pass per buffer.
//
// FirstBeepLatency: from the rule at the console to the sink mixing the
// first sample of the line's first beep, for the line "e", typed five
// times. The sink's position at the moment the rule shows is taken from the
// recording of its monitor: over the second before typing, the recording
// is watched every millisecond, and the moments just after it has grown
// tell which sample the sink is mixing at a given time (the recorders hand
// over 20-50 ms at a time, so most moments lag). counters: mean_ms, max_ms.
//
// scripts/bench_buffers.sh runs both for each mixing buffer size; another
// build and a user's settings may be measured instead (bench_launch in
// sound_bench.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_launch.h"
#include "first_beep.h"
#include "sound_paths.h"
#include "sound_bench.h"

namespace {

using namespace std::chrono_literals;
using namespace harness;
using Seconds = std::chrono::duration<double>;

constexpr auto IDLE = 10s;
constexpr int LATENCY_LINES = 5;


// A private server, its recording and the program, playing steadily.
struct Rig {
    std::unique_ptr<SoundServer> server;
    Recording recording;
    TempFolder workdir = make_ditwell_workdir();
    Child session;
    bool ready = false;

    explicit Rig(const SoundPath& path) : server(path.start_server()), recording(*server) {
        if (!recording.wait_steady(500ms, 20s)) return;
        std::vector<std::string> env = server->client_env();
        env.push_back("SDL_AUDIODRIVER=" + path.sdl_driver);
        session = spawn(bench_launch(workdir, env));
        if (read_until_connected(*server, session, PROMPT, 0, Clock::now() + 20s) != Awaited::seen)
            return;
        ready = wait_until_playing(*server, recording, session.pid).empty();
    }
    ~Rig() { finish_child(session, Clock::now() + 60s); }
};

void BM_IdleCpu(benchmark::State& state, const SoundPath& path) {
    Rig rig(path);
    if (!rig.ready) return fail(state, "ditwell's stream never played steadily");
    double used = 0, waited = 0;
    for (auto _ : state) {
        const double before = cpu_seconds_so_far(rig.session.pid);
        const auto from = Clock::now();
        std::this_thread::sleep_for(IDLE);
        used = cpu_seconds_so_far(rig.session.pid) - before;
        waited = Seconds(Clock::now() - from).count();
        state.SetIterationTime(waited);
    }
    state.counters["idle_cpu_ms_per_10s"] = used * 1000 * 10 / waited;
    state.counters["idle_core_pct"] = used / waited * 100;
}

void BM_FirstBeepLatency(benchmark::State& state, const SoundPath& path) {
    Rig rig(path);
    if (!rig.ready) return fail(state, "ditwell's stream never played steadily");
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int line = 0; line < LATENCY_LINES; ++line) {
            const FirstBeep beep = time_first_beep(rig.recording, rig.session, RULE, PROMPT);
            if (!beep.trouble.empty()) return fail(state, beep.trouble);
            latencies.push_back(beep.delay);
        }
    }
    double total = 0, worst = 0;
    for (double l : latencies) total += l, worst = std::max(worst, l);
    state.counters["mean_ms"] = total / static_cast<double>(latencies.size()) * 1000;
    state.counters["max_ms"] = worst * 1000;
}

}  // namespace

int main(int argc, char** argv) {
    for (const SoundPath& path : sound_paths()) {
        benchmark::RegisterBenchmark(("IdleCpu/" + path.name).c_str(), BM_IdleCpu, path)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
        once_in_real_time(
            benchmark::RegisterBenchmark(("FirstBeepLatency/" + path.name).c_str(), BM_FirstBeepLatency, path));
    }
    return run_benchmarks(argc, argv);
}
