// Whole beeps on a machine that now and then runs nothing at all for a
// while, as a busy virtual machine does, and what the queue that rides
// such stalls out costs in delay. The program plays through a private
// sound server into a null sink, by each way it reaches a server (the
// paths of sound_paths.h, and the Windows build under Wine through its
// PulseAudio driver into a PulseAudio daemon).
//
// Freeze/<path>/<ms>: a thread at real-time priority stops the server and
// the program together, by their process ids, for 15, 25 or 35 ms (or not
// at all: 0 ms, what the path does on its own) every
// 0.3-0.5 s while four lines (49 beeps) play. The recording of the sink
// is searched for beeps; a beep is cut when the stream ran dry inside it,
// which leaves exact zeros in it. A freeze between beeps only delays what
// follows. Counters: beeps (found; 49 when none went missing or ran into
// the next), cut_beeps, whole_beeps,
// freezes, longest_freeze_ms (as they really lasted), machine_stall_ms (the
// longest the freezing thread woke late on its own: the machine stalled
// beyond the freezes), queue_ms (what the server reports queued for the
// stream).
//
// FirstBeep/<path>: from the rule at the console to the sink mixing the
// first sample of the beep of "e", eight lines (mean_ms, max_ms), with no
// freezes; and queue_ms.
//
// Another build and a user's settings may be measured instead
// (bench_launch in sound_bench.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_launch.h"
#include "first_beep.h"
#include "freezer.h"
#include "morse_schedule.h"
#include "pipewire_graph.h"
#include "server_tools.h"
#include "sound_paths.h"
#include "tone_onsets.h"
#include "wine_prefix.h"
#include "sound_bench.h"

namespace {

using namespace std::chrono_literals;
using namespace harness;

constexpr int RATE = SoundServer::RATE;
constexpr int FIRST_BEEP_LINES = 8;
// 49 beeps over about 15 s.
const std::vector<std::string> LINES = {"sos", "paris", "73", "hello"};
// Wine drops what a new stream plays at first (0.4 to 0.6 s seen).
constexpr auto WINE_LEAD_IN = 1500ms;


struct Target {
    SoundPath path;
    Build build;
};

// What the server reports queued for the program's stream, in ms: the
// buffer latency of its sink input from a PulseAudio daemon; from a
// PipeWire graph, the node's latency (its share of the graph's cycle)
// through PipeWire's own protocol, and the target length the PulseAudio
// service took on through its PulseAudio protocol.
double queue_ms(const SoundServer& server, const SoundPath& path) {
    try {
        if (const auto* graph = dynamic_cast<const PipeWireGraph*>(&server)) {
            const std::string dump = graph->tool("pw-dump", {});
            if (path.sdl_driver != "pipewire") {
                // In bytes of 16-bit stereo frames.
                const std::string key = "\"pulse.attr.tlength\": ";
                const size_t at = dump.find(key);
                if (at == std::string::npos) return -1;
                return std::stod(dump.substr(at + key.size())) / 4 * 1000 / RATE;
            }
            // SDL names its stream's node so; pw-dump starts each object
            // with a line "  {".
            const size_t name = dump.find("\"node.name\": \"Audio Stream\"");
            if (name == std::string::npos) return -1;
            const size_t begin = dump.rfind("\n  {", name), end = dump.find("\n  {", name);
            const std::string node = dump.substr(begin, end == std::string::npos ? end : end - begin);
            const std::string key = "\"node.latency\": \"";
            const size_t at = node.find(key);
            if (at == std::string::npos) return -1;
            const std::string value = node.substr(at + key.size(), node.find('"', at + key.size()) - at - key.size());
            const size_t slash = value.find('/');
            if (slash == std::string::npos) return -1;
            return std::stod(value.substr(0, slash)) * 1000 / std::stod(value.substr(slash + 1));
        }
        std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
        env.insert(env.end(), server.client_env().begin(), server.client_env().end());
        const std::string inputs =
            run_tool({find_program("pactl", "pulseaudio-utils").string(), "list", "sink-inputs"}, env);
        const size_t at = inputs.find("Buffer Latency: ");
        if (at == std::string::npos) return -1;
        return std::stod(inputs.substr(at + std::string("Buffer Latency: ").size())) / 1000;
    } catch (const std::exception&) {
        return -1;
    }
}

// A private server, its recording and the program, playing steadily.
struct Rig {
    std::unique_ptr<SoundServer> server;
    Recording recording;
    TempFolder workdir = make_ditwell_workdir();
    Child session;
    std::string rule, prompt;
    std::string trouble;

    explicit Rig(const Target& target)
        : server(target.path.start_server()),
          recording(*server),
          rule(through_pipes(target.build, RULE)),
          prompt(through_pipes(target.build, PROMPT)) {
        if (!recording.wait_steady(500ms, 20s)) {
            trouble = "the null sink never started mixing";
            return;
        }
        std::vector<std::string> env = server->client_env();
        env.push_back("SDL_AUDIODRIVER=" + target.path.sdl_driver);
        session = spawn(bench_launch(workdir, env, target.build));
        if (read_until_connected(*server, session, prompt, 0, Clock::now() + 20s) != Awaited::seen) {
            trouble = "no prompt: " + session.err;
            return;
        }
        trouble = wait_until_playing(*server, recording, session.pid);
        if (target.build.under_wine) std::this_thread::sleep_for(WINE_LEAD_IN);
    }
    ~Rig() { finish_child(session, Clock::now() + 60s); }

    pid_t server_pid() const { return dynamic_cast<const ServerDaemon&>(*server).pid(); }
};

void BM_Freeze(benchmark::State& state, const Target& target, int freeze_ms) {
    Rig rig(target);
    if (!rig.trouble.empty()) return fail(state, rig.trouble);
    state.counters["queue_ms"] = queue_ms(*rig.server, target.path);
    size_t typed_at = 0;
    std::vector<bool> is_long;
    Freezes freezes;
    for (auto _ : state) {
        typed_at = rig.recording.samples();
        // With no freezes: what the path does on its own.
        std::optional<Freezer> freezer;
        if (freeze_ms > 0) freezer.emplace(std::vector<pid_t>{rig.server_pid(), rig.session.pid},
                                           std::chrono::milliseconds(freeze_ms));
        for (const std::string& line : LINES) {
            const size_t seen = rig.session.out.size();
            write_all(rig.session, line + "\n", Clock::now() + 20s);
            if (read_until(rig.session, rig.prompt, seen, Clock::now() + 60s) != Awaited::seen)
                return fail(state, "no prompt after \"" + line + "\": " + rig.session.err);
            const Schedule beeps = schedule(shown_morse(rig.session.out, seen));
            is_long.insert(is_long.end(), beeps.is_long.begin(), beeps.is_long.end());
        }
        if (freezer) freezes = freezer->stop();
    }
    rig.recording.record_more(500ms);
    const std::vector<int16_t> all = rig.recording.stop();
    const auto samples = std::span(all).subspan(typed_at);
    size_t split = 0;
    const std::vector<Tone> beeps = join_split_beeps(find_tones(samples, RATE), is_long, split);
    state.counters["beeps"] = static_cast<double>(beeps.size());
    state.counters["expected_beeps"] = static_cast<double>(is_long.size());
    const size_t cut = beeps_with_dropouts(samples, RATE, beeps);
    state.counters["cut_beeps"] = static_cast<double>(cut);
    state.counters["whole_beeps"] = static_cast<double>(beeps.size() - cut);
    state.counters["freezes"] = freezes.count;
    state.counters["longest_freeze_ms"] = freezes.longest_ms;
    state.counters["machine_stall_ms"] = freezes.machine_stall_ms;
    if (freeze_ms > 0 && !freezes.real_time) std::fprintf(stderr, "freeze_bench: no real-time priority for the freezes\n");
}

void BM_FirstBeep(benchmark::State& state, const Target& target) {
    Rig rig(target);
    if (!rig.trouble.empty()) return fail(state, rig.trouble);
    state.counters["queue_ms"] = queue_ms(*rig.server, target.path);
    std::vector<double> delays;
    for (auto _ : state) {
        for (int line = 0; line < FIRST_BEEP_LINES; ++line) {
            const FirstBeep beep = time_first_beep(rig.recording, rig.session, rig.rule, rig.prompt);
            if (!beep.trouble.empty()) return fail(state, beep.trouble);
            delays.push_back(beep.delay);
            std::fprintf(stderr, "freeze_bench: %s: first beep %.1f ms after the rule\n", target.path.name.c_str(),
                         beep.delay * 1000);
        }
    }
    double total = 0;
    for (double d : delays) total += d;
    state.counters["mean_ms"] = total / static_cast<double>(delays.size()) * 1000;
    state.counters["max_ms"] = *std::ranges::max_element(delays) * 1000;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, Target>> targets;
    for (const SoundPath& path : sound_paths()) targets.push_back({path.name, {path, native_build()}});
    // The Windows build under Wine, when the tree was configured with it:
    // SDL's WASAPI driver, which Wine serves with its PulseAudio driver.
    std::optional<WinePrefix> wine_prefix;
    if (const Build* windows = wine_build()) {
        wine_prefix.emplace();
        if (!wine_prefix->trouble().empty()) std::fprintf(stderr, "freeze_bench: %s\n", wine_prefix->trouble().c_str());
        SoundPath through_wine = sound_paths().front();
        through_wine.sdl_driver = "wasapi";
        targets.push_back({"windows_under_wine", {through_wine, *windows}});
    }
    for (const auto& [name, target] : targets) {
        once_in_real_time(benchmark::RegisterBenchmark(("FirstBeep/" + name).c_str(), BM_FirstBeep, target));
        for (int ms : {0, 15, 25, 35})
            once_in_real_time(benchmark::RegisterBenchmark(
                ("Freeze/" + name + "/" + std::to_string(ms) + "ms").c_str(), BM_Freeze, target, ms));
    }
    return run_benchmarks(argc, argv);
}
