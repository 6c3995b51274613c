// How closely the beeps that really come out keep to the rhythm over a long
// line: the player sounds through a private sound server into a null sink,
// the sink's monitor is recorded, and every beep's onset is compared with
// where the rhythm puts it, counted from the first beep. ditwell is measured
// by each way a desktop gives it to a server: a PulseAudio daemon
// (onsets/ditwell), a PipeWire graph through SDL's PipeWire driver
// (onsets/ditwell_through_pipewire) and the same graph through SDL's
// PulseAudio driver and PipeWire's PulseAudio protocol
// (onsets/ditwell_through_pipewire_pulse).
//
// The line is "the quick brown fox jumps 1". For ditwell its Morse text has
// exactly 100 signs (69 dots and dashes, 26 blanks between codes, 5 word
// gaps) and lasts 33.2 s. Debian's cw, a tone synthesizer, sends the same
// text at 12 words per minute (a 0.1 s unit) and is measured against its
// own rhythm the same way.
//
// Counters, in ms: max_error and mean_error are the largest and the average
// distance of an onset from its place; max_interval_error is the largest
// error of an interval between neighbouring beeps, over intervals that span
// no stall; last_drift is how far the last onset has moved, signed (late is
// positive). stalls counts the times the stream ran dry on its way to the
// sink (the daemon then plays silence, and everything after sounds that much
// later: one interval lengthened for good), and stalled_ms is their total;
// they are told apart from errors of placement, which give the time back in
// the next interval. cut_beeps counts beeps that a stall fell inside: longer
// than their clip, or split in two by a stall longer than the tone finder's
// quiet gap (the pieces are joined again). line_over_ideal is how much longer
// than the sum of its waits the line took at the console.
//
// Onsets are found to the sample: the tone finder locates each beep, and
// its onset is the first sample that is not silence (the daemon passes the
// stream through untouched, silence as exact zeros).
//
// --errors_out=FILE writes each beep's error, one line per beep, for the
// plot in bench/README.md (scripts/onset_plot.sh). --program=PATH runs
// another native build of ditwell in place of this tree's, such as one
// built from an earlier commit.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_launch.h"
#include "morse/text_to_morse.h"
#include "morse_schedule.h"
#include "onset_errors.h"
#include "pulse_server.h"
#include "sound_paths.h"
#include "tone_onsets.h"
#include "wine_prefix.h"
#include "sound_bench.h"

namespace {

using namespace std::chrono_literals;
using namespace harness;

constexpr char LINE[] = "the quick brown fox jumps 1";
constexpr int RATE = PulseServer::RATE;

// An interval longer than its place by more than this, for good, is a stall.
constexpr double STALL_THRESHOLD = 0.001;

std::string errors_out;
std::string program;

void write_errors(const std::string& who, const std::vector<double>& ideal, const OnsetErrors& errors) {
    if (errors_out.empty()) return;
    std::ofstream out(errors_out, std::ios::app);
    out << "# " << who << ": beep, place in the line (s), onset error (ms), after a stall\n";
    for (size_t k = 0; k < errors.error.size(); ++k)
        out << who << '\t' << k << '\t' << ideal[k] << '\t' << errors.error[k] * 1000 << '\t'
            << (errors.after_stall[k] ? 1 : 0) << '\n';
    out << "\n\n";
}

// How much longer than the usual beep of its kind (the median in this
// recording) each beep came out: silence a stall left inside it.
std::vector<double> lengthened(const std::vector<Tone>& beeps, const std::vector<bool>& is_long) {
    auto median_length = [&](bool kind) {
        std::vector<double> lengths;
        for (size_t k = 0; k < beeps.size() && k < is_long.size(); ++k)
            if (is_long[k] == kind) lengths.push_back(beeps[k].length);
        if (lengths.empty()) return 0.0;
        std::ranges::nth_element(lengths, lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2));
        return lengths[lengths.size() / 2];
    };
    const double usual[2] = {median_length(false), median_length(true)};
    std::vector<double> extra;
    for (size_t k = 0; k < beeps.size() && k < is_long.size(); ++k)
        extra.push_back(std::max(0.0, beeps[k].length - usual[is_long[k] ? 1 : 0]));
    return extra;
}

void report(benchmark::State& state, const std::string& who, std::span<const int16_t> samples,
            const std::vector<double>& ideal, const std::vector<bool>& is_long) {
    size_t cut = 0;
    const std::vector<Tone> tones = join_split_beeps(find_tones(samples, RATE), is_long, cut);
    if (tones.size() != ideal.size())
        return fail(state, who + ": found " + std::to_string(tones.size()) + " beeps, not " +
                               std::to_string(ideal.size()) + ":\n" + describe(tones));
    const OnsetErrors errors =
        onset_errors(first_sample_onsets(samples, RATE, tones), ideal, STALL_THRESHOLD, lengthened(tones, is_long));
    state.counters["beeps"] = static_cast<double>(tones.size());
    state.counters["max_error_ms"] = errors.worst * 1000;
    state.counters["mean_error_ms"] = errors.mean * 1000;
    state.counters["max_interval_error_ms"] = errors.worst_interval * 1000;
    state.counters["last_drift_ms"] = errors.drift * 1000;
    state.counters["stalls"] = static_cast<double>(errors.stalls);
    state.counters["stalled_ms"] = errors.stalled * 1000;
    state.counters["cut_beeps"] = static_cast<double>(cut);
    write_errors(who, ideal, errors);
}

// Wine drops what a new stream plays at first (0.4 to 0.6 s seen): the
// Windows build's line is typed this much later than the native one's.
constexpr auto WINE_LEAD_IN = 1500ms;

void BM_Ditwell(benchmark::State& state, const SoundPath& path, const std::string& who, const Build& build) {
    const std::unique_ptr<SoundServer> server = path.start_server();
    Recording recording(*server);
    if (!recording.wait_steady(500ms, 20s)) return fail(state, "the null sink never started mixing");
    std::vector<std::string> env = server->client_env();
    env.push_back("SDL_AUDIODRIVER=" + path.sdl_driver);
    const TempFolder workdir = make_ditwell_workdir();
    Launch launch = ditwell_launch(workdir, false, env, build);
    if (!program.empty() && build == native_build()) launch.argv.at(0) = program;
    Child session = spawn(launch);
    const std::string prompt = through_pipes(build, PROMPT), rule = through_pipes(build, RULE);
    if (read_until_connected(*server, session, prompt, 0, Clock::now() + 20s) != Awaited::seen)
        return fail(state, "no prompt: " + session.err);
    if (const std::string trouble = wait_until_playing(*server, recording, session.pid); !trouble.empty())
        return fail(state, trouble);
    if (build.under_wine) std::this_thread::sleep_for(WINE_LEAD_IN);

    size_t typed_at = 0;
    Clock::duration console_length{};
    for (auto _ : state) {
        typed_at = recording.samples();
        write_all(session, std::string(LINE) + "\n", Clock::now() + 20s);
        if (read_until(session, rule, 0, Clock::now() + 120s) != Awaited::seen)
            return fail(state, "no Morse code shown: " + session.err);
        const Clock::time_point rule_seen = Clock::now();
        if (read_until(session, prompt, prompt.size(), Clock::now() + 120s) != Awaited::seen)
            return fail(state, "no prompt after the line: " + session.err);
        console_length = Clock::now() - rule_seen;
    }
    recording.record_more(500ms);
    const std::vector<int16_t> samples = recording.stop();
    finish_child(session, Clock::now() + 60s);

    const Schedule ideal = schedule(shown_morse(session.out));
    if (ideal.onset_ms.empty()) return fail(state, "no Morse code shown: " + session.err);
    std::vector<double> places;
    for (int64_t ms : ideal.onset_ms) places.push_back(static_cast<double>(ms) / 1000);
    state.counters["signs"] = static_cast<double>(ideal.signs);
    // The program's own clock: from the rule to the next prompt at the
    // console, against the sum of the waits.
    state.counters["line_over_ideal_ms"] =
        (std::chrono::duration<double>(console_length).count() - static_cast<double>(ideal.length_ms) / 1000) *
        1000;
    report(state, who, std::span(samples).subspan(typed_at), places, ideal.is_long);
}

// cw's rhythm at 12 words per minute: a dot one unit of 0.1 s and a dash
// three, one unit between the elements of a letter, three between letters.
// For a blank cw sends seven units of word space on top of the gap that
// ends the letter before it, ten units in all (measured: every word gap of
// this line lasts 1.0 s to within a few ms), where the standard has seven;
// the grid here is the one cw keeps.
std::vector<double> cw_places(std::string_view morse) {
    constexpr double UNIT = 0.1;
    std::vector<double> places;
    double at = 0;
    bool in_letter = false;
    for (size_t i = 0; i < morse.size();) {
        if (morse.substr(i).starts_with("\u2022")) {
            places.push_back(at);
            at += 2 * UNIT;
            in_letter = true;
            i += 3;
        } else if (morse[i] == '-') {
            places.push_back(at);
            at += 4 * UNIT;
            in_letter = true;
            ++i;
        } else if (morse[i] == ' ') {
            if (in_letter) at += 2 * UNIT;  // the letter's gap, on top of its last element's
            in_letter = false;
            ++i;
        } else {  // the word gap, "╱", between two blanks
            at += 7 * UNIT;
            i += 3;
        }
    }
    return places;
}

// Runs cw with `text` on its standard input; returns when it has ended.
bool run_cw(const std::vector<std::string>& client_env, const std::string& text) {
    Launch launch;
    launch.argv = {"/usr/bin/cw", "--system=pulseaudio", "--wpm=12", "--noecho"};
    launch.env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
    launch.env.insert(launch.env.end(), client_env.begin(), client_env.end());
    launch.output = Stdio::null_device();
    launch.die_with_parent = true;
    Child cw = spawn(launch);
    if (!write_all(cw, text, Clock::now() + 20s)) return false;
    const Exit exit = finish_child(cw, Clock::now() + 120s);
    return exit.exit_code == 0 && !exit.stopped;
}

void BM_Cw(benchmark::State& state) {
    if (access("/usr/bin/cw", X_OK) != 0) return fail(state, "cw is not installed (Debian package cw)");
    PulseServer server;
    Recording recording(server);
    if (!recording.wait_steady(500ms, 20s)) return fail(state, "the null sink never started mixing");
    size_t typed_at = 0;
    bool ended_well = false;
    for (auto _ : state) {
        typed_at = recording.samples();
        ended_well = run_cw(server.client_env(), std::string(LINE) + "\n");
    }
    if (!ended_well) return fail(state, "cw failed or hung");
    recording.record_more(500ms);
    const std::vector<int16_t> samples = recording.stop();
    const std::string morse = text_to_morse(LINE);
    report(state, "cw", std::span(samples).subspan(typed_at), cw_places(morse), schedule(morse).is_long);
}

}  // namespace

int main(int argc, char** argv) {
    // Our own flags first; the rest goes to the benchmark library.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--errors_out="))
            errors_out = std::string(arg.substr(std::string_view("--errors_out=").size()));
        else if (arg.starts_with("--program="))
            program = std::string(arg.substr(std::string_view("--program=").size()));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (!errors_out.empty()) std::ofstream(errors_out, std::ios::trunc);
    // One pass plays the whole line for half a minute of real time; one is
    // enough, and --benchmark_repetitions asks for more.
    for (const SoundPath& path : sound_paths()) {
        // The PulseAudio daemon's is the plain name that the scripts ask for.
        const std::string who = path.name == "pulseaudio" ? "ditwell" : "ditwell_through_" + path.name;
        once_in_real_time(benchmark::RegisterBenchmark(
            ("onsets/" + who + "/the_quick_brown_fox_jumps_1").c_str(), BM_Ditwell, path, who, native_build()));
    }
    // The Windows build under Wine, when the tree was configured with it:
    // SDL's WASAPI driver, which Wine serves through its PulseAudio driver,
    // into the same kind of PulseAudio daemon. These are Wine's figures.
    std::optional<WinePrefix> wine_prefix;
    if (const Build* windows = wine_build()) {
        wine_prefix.emplace();
        SoundPath through_wine = sound_paths().front();
        through_wine.sdl_driver = "wasapi";
        if (!wine_prefix->trouble().empty()) std::fprintf(stderr, "onset_bench: %s\n", wine_prefix->trouble().c_str());
        once_in_real_time(benchmark::RegisterBenchmark(
            "onsets/ditwell_windows_under_wine/the_quick_brown_fox_jumps_1", BM_Ditwell, through_wine,
            std::string("ditwell_windows_under_wine"), *windows));
    }
    once_in_real_time(benchmark::RegisterBenchmark("onsets/cw_12wpm/the_quick_brown_fox_jumps_1", BM_Cw));
    return run_benchmarks(argc, argv);
}
