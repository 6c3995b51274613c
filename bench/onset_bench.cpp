// How closely the beeps that really come out keep to the rhythm over a long
// line: ditwell plays through a private PulseAudio daemon into a null sink,
// the sink's monitor is recorded, and every beep's onset is compared with
// where the fixed waits put it, counted from the first beep.
//
// The line is "the quick brown fox jumps 1": its Morse text has exactly 100
// signs (69 dots and dashes, 26 blanks between codes, 5 word gaps) and
// lasts 33.2 s.
//
// Counters, in ms: max_error and mean_error are the largest and the average
// distance of an onset from its place; last_drift is how far the last
// onset has moved, signed (late is positive), which shows whether small
// delays add up over the line. line_over_ideal is how much longer than the
// sum of its waits the line took at the console, by the program's own clock.
// cut_beeps counts beeps whose length is
// neither a dot's nor a dash's: the sink ran dry inside them (a dropout).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_launch.h"
#include "pulse_server.h"
#include "tone_onsets.h"

namespace {

using namespace std::chrono_literals;
using namespace harness;

constexpr std::string_view DOT = "\u2022";
constexpr char LINE[] = "the quick brown fox jumps 1";

bool any_failed = false;

struct Schedule {
    std::vector<double> onsets;  // seconds after the first sign
    size_t signs = 0;
    double length = 0;  // seconds, the last sign's wait included
};

// Where each beep belongs: 0.2 s after a dot, 0.4 s after any other sign.
Schedule schedule(std::string_view morse) {
    Schedule s;
    double at = 0;
    for (size_t i = 0; i < morse.size(); ++s.signs) {
        if (morse.substr(i).starts_with(DOT)) {
            s.onsets.push_back(at);
            at += 0.2;
            i += DOT.size();
            continue;
        }
        if (morse[i] == '-') s.onsets.push_back(at);
        at += 0.4;
        // One sign, however many bytes its UTF-8 takes.
        do ++i;
        while (i < morse.size() && (static_cast<unsigned char>(morse[i]) & 0xC0) == 0x80);
    }
    s.length = at;
    return s;
}

void fail(benchmark::State& state, const std::string& why) {
    any_failed = true;
    std::fprintf(stderr, "onset_bench: %s\n", why.c_str());
    state.SkipWithError(why.c_str());
}

// Waits as the test does: for the sink to mix, for ditwell's stream to be
// uncorked, then for a second of unbroken mixing, since the daemon can take
// over a second to serve a new stream.
bool wait_until_playing(const PulseServer& server, const Recording& recording, pid_t pid) {
    const auto give_up = Clock::now() + 30s;
    while (!server.playing(pid)) {
        if (Clock::now() > give_up) return false;
        std::this_thread::sleep_for(20ms);
    }
    if (!recording.wait_steady(1s, 30s)) return false;
    std::this_thread::sleep_for(300ms);
    return true;
}

void play_line(benchmark::State& state, const std::string& line) {
    PulseServer server;
    Recording recording(server);
    if (!recording.wait_steady(500ms, 20s)) return fail(state, "the null sink never started mixing");
    std::vector<std::string> env = server.client_env();
    env.push_back("SDL_AUDIODRIVER=pulseaudio");
    const TempFolder workdir = make_ditwell_workdir();
    Child session = spawn(ditwell_launch(workdir, false, env));
    if (read_until(session, PROMPT, 0, Clock::now() + 20s) != Awaited::seen)
        return fail(state, "no prompt: " + session.err);
    if (!wait_until_playing(server, recording, session.pid))
        return fail(state, "ditwell's stream never played steadily");

    size_t typed_at = 0;
    Clock::duration console_length{};
    for (auto _ : state) {
        typed_at = recording.samples();
        write_all(session, line + "\n", Clock::now() + 20s);
        if (read_until(session, RULE, 0, Clock::now() + 120s) != Awaited::seen)
            return fail(state, "no Morse code shown: " + session.err);
        const Clock::time_point rule_seen = Clock::now();
        if (read_until(session, PROMPT, PROMPT.size(), Clock::now() + 120s) != Awaited::seen)
            return fail(state, "no prompt after the line: " + session.err);
        console_length = Clock::now() - rule_seen;
    }
    // Half a second more, for the last beep still in the daemon's buffers.
    const size_t enough = recording.samples() + PulseServer::RATE / 2;
    const auto record_limit = Clock::now() + 20s;
    while (recording.samples() < enough && Clock::now() < record_limit)
        std::this_thread::sleep_for(10ms);
    const std::vector<int16_t> samples = recording.stop();
    finish_child(session, Clock::now() + 60s);

    const std::string& out = session.out;
    const size_t heading = out.find(HEADING);
    if (heading == std::string::npos) return fail(state, "no Morse code shown: " + session.err);
    const size_t from = heading + HEADING.size();
    const Schedule ideal = schedule(std::string_view(out).substr(from, out.find('\n', from) - from));
    const std::vector<Tone> tones = find_tones(std::span(samples).subspan(typed_at), PulseServer::RATE);
    if (tones.size() != ideal.onsets.size())
        return fail(state, "found " + std::to_string(tones.size()) + " beeps, not " +
                               std::to_string(ideal.onsets.size()) + ":\n" + describe(tones));

    double worst = 0, total = 0;
    for (size_t i = 0; i < tones.size(); ++i) {
        const double error = std::abs(tones[i].onset - tones[0].onset - ideal.onsets[i]);
        worst = std::max(worst, error);
        total += error;
    }
    const double drift = tones.back().onset - tones.front().onset - ideal.onsets.back();
    // Each clip plays whole; 30 ms off both lengths means samples were lost
    // or a silent stretch got in.
    const auto cut = std::ranges::count_if(tones, [](const Tone& tone) {
        return std::abs(tone.length - 0.1) > 0.03 && std::abs(tone.length - 0.3) > 0.03;
    });
    state.counters["signs"] = static_cast<double>(ideal.signs);
    state.counters["cut_beeps"] = static_cast<double>(cut);
    state.counters["beeps"] = static_cast<double>(tones.size());
    state.counters["max_error_ms"] = worst * 1000;
    state.counters["mean_error_ms"] = total / static_cast<double>(tones.size()) * 1000;
    state.counters["last_drift_ms"] = drift * 1000;
    // The program's own clock: from the rule to the next prompt at the
    // console, against the sum of the waits.
    state.counters["line_over_ideal_ms"] =
        (std::chrono::duration<double>(console_length).count() - ideal.length) * 1000;
}

void BM_Onsets(benchmark::State& state, const std::string& line) {
    try {
        play_line(state, line);
    } catch (const std::exception& e) {
        fail(state, e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // One pass plays the whole line for half a minute of real time; one is
    // enough, and --benchmark_repetitions asks for more.
    benchmark::RegisterBenchmark("onsets/the_quick_brown_fox_jumps_1", BM_Onsets, std::string(LINE))
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return any_failed ? 1 : 0;
}
