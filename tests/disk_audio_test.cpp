// The mixed stream itself, frame by frame. SDL's disk driver writes every
// frame the mixer makes to a file, with no sound server in between, so
// every beep must be there whole, on the frame its place in the line calls
// for: the line's first beep at frame F0, the beep whose deadline is d
// seconds into the line at F0 + d × rate.
//
// Under Wine the test has the prefix to itself (wine_lock.h): another Wine
// program beside it held its beeps up by most of a second, unseen.
//
// The program starts each clip a little ahead of its frame, and a machine
// busy enough to keep its thread waiting longer than that moves the beep,
// through no fault of the program's. Each try is watched by a thread of the
// program's own priority that wakes every millisecond: a try whose beeps
// are off while that thread was kept waiting long is set aside and made
// again, and when every try was spoiled so, the test is skipped with the
// figures.
#include <SDL.h>
#include <SDL_mixer.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "dialogue_texts.h"
#include "decoded_beeps.h"
#include "ditwell_process.h"
#include "mixed_stream.h"
#include "morse_schedule.h"
#include "stall_watch.h"
#include "wine_lock.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// The mixer's default output, which the program asks for and the disk
// driver takes as it is.
constexpr int RATE = MIX_DEFAULT_FREQUENCY;
constexpr int CHANNELS = MIX_DEFAULT_CHANNELS;
constexpr int FRAME_BYTES = CHANNELS * sizeof(int16_t);
constexpr int SHORT_CLIP = 0, LONG_CLIP = 1;

// The starts are exact; "a few frames" is all that is allowed.
constexpr int64_t FRAME_TOLERANCE = 2;

// The aarch64 build's libmpg123 synthesises with NEON, whose rounding
// differs from the x86-64 decoder the clips are decoded with here by up to
// 2 in a sample (seen: -1 to +2): its beeps are known within that, and a
// little more. The x86-64 builds, Windows too, decode sample for sample alike.
int sample_tolerance(const harness::Build& build) { return build.rounding; }

// The prompt may come with the line's last pass still to be mixed, and a
// pass is counted as mixed just before the driver writes it out: the file
// may lag the line's end by two passes of the largest buffer in use.
constexpr int64_t UNWRITTEN_PASSES = 2 * 4096;

// The clips as the program's mixer decodes them.
const std::vector<std::vector<int16_t>>& decoded_clips() {
    static const std::vector<std::vector<int16_t>> clips = [] {
        DecodedBeeps beeps = decode_beeps(MIX_DEFAULT_CHANNELS);
        return std::vector<std::vector<int16_t>>{std::move(beeps.short_beep), std::move(beeps.long_beep)};
    }();
    return clips;
}

struct DiskRun {
    fs::path workdir;
    fs::path stream;
    harness::Child session;
    harness::Build build = harness::native_build();
};

// Under Wine the stream's path is a Unix one all the same: Wine's drive Z:
// is the root folder, and the working folder is on it.
DiskRun start_on_disk(const std::vector<std::string>& extra_env = {},
                      const harness::Build& build = harness::native_build()) {
    DiskRun run;
    run.build = build;
    run.workdir = make_workdir();
    run.stream = run.workdir / "mixed.raw";
    std::vector<std::string> env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + run.stream.string()};
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    run.session = start_ditwell(run.workdir, false, env, build);
    wait_for(run.session, harness::through_pipes(build, PROMPT));
    return run;
}

int64_t frames_written(const DiskRun& run) {
    std::error_code error;
    const auto bytes = fs::file_size(run.stream, error);
    return error ? 0 : static_cast<int64_t>(bytes / FRAME_BYTES);
}

std::vector<int16_t> read_stream(const DiskRun& run, int64_t from_frame) {
    std::ifstream in(run.stream, std::ios::binary);
    in.seekg(from_frame * FRAME_BYTES);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<int16_t> samples(bytes.size() / FRAME_BYTES * CHANNELS);
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

// One line typed and played out, and what the stream holds of it.
struct Played {
    Schedule ideal;
    std::vector<Placed> beeps;  // frames counted from where the line was typed
    int64_t frames_at_prompt = 0;
    double seconds = 0;  // from the rule to the next prompt
    std::string missing;  // the rule or the prompt, when it never came
};

// Waits for `text` in the program's output from `from` on; what went amiss
// first is kept in `missing`, to be judged with the rest of the try.
Clock::time_point await_text(DiskRun& run, const std::string& text, size_t from, std::chrono::seconds limit,
                             std::string& missing) {
    std::string why = await_output(run.session, text, from, limit);
    if (missing.empty()) missing = std::move(why);
    return Clock::now();
}

Played play(DiskRun& run, const std::string& line, const std::function<void()>& meanwhile = {}) {
    Played played;
    const int64_t typed_at = frames_written(run);
    const size_t seen = run.session.out.size();
    type(run.session, line + "\n");
    const std::string rule = harness::through_pipes(run.build, RULE);
    const Clock::time_point shown = await_text(run, rule, seen, 20s, played.missing);
    if (meanwhile) meanwhile();
    const size_t after_rule = std::min(run.session.out.find(rule, seen), run.session.out.size());
    const Clock::time_point prompted =
        await_text(run, harness::through_pipes(run.build, PROMPT), after_rule, 60s, played.missing);
    if (!played.missing.empty()) return played;
    played.frames_at_prompt = frames_written(run) - typed_at;
    played.seconds = std::chrono::duration<double>(prompted - shown).count();
    played.ideal = schedule(shown_morse(run.session.out, seen));
    // Until the driver has written out the passes the prompt waited for.
    const auto give_up = Clock::now() + 10s;
    while (frames_written(run) - typed_at < played.frames_at_prompt + UNWRITTEN_PASSES &&
           Clock::now() < give_up)
        std::this_thread::sleep_for(10ms);
    played.beeps = find_clips(read_stream(run, typed_at), CHANNELS, decoded_clips(), sample_tolerance(run.build));
    return played;
}

std::string describe(const Played& played) {
    std::string text;
    for (const Placed& beep : played.beeps) {
        char line[96];
        std::snprintf(line, sizeof line, "  frame %+9lld  %s\n",
                      static_cast<long long>(beep.frame - played.beeps.front().frame),
                      beep.clip == SHORT_CLIP ? "short" : beep.clip == LONG_CLIP ? "long" : "neither clip");
        text += line;
    }
    return text;
}

// What is off the beat, one message each, none when every beep is whole,
// the right clip, on its frame, and the prompt came only once the stream
// held the whole line. A prompt that never came is off too: a machine
// stalled long enough can hold it past its time, as it can hold a beep.
std::vector<std::string> off_the_beat(const Played& played) {
    if (!played.missing.empty()) return {played.missing};
    if (played.ideal.onset_ms.empty()) return {"no Morse code shown"};
    if (played.beeps.size() != played.ideal.onset_ms.size())
        return {std::to_string(played.beeps.size()) + " beeps found, " +
                std::to_string(played.ideal.onset_ms.size()) + " expected\n" + describe(played)};
    std::vector<std::string> errors;
    const int64_t first = played.beeps.front().frame;
    for (size_t k = 0; k < played.beeps.size(); ++k) {
        const int clip = played.ideal.is_long[k] ? LONG_CLIP : SHORT_CLIP;
        const int64_t frame = played.beeps[k].frame - first;
        const int64_t due = played.ideal.onset_ms[k] * RATE / 1000;
        if (played.beeps[k].clip != clip || std::abs(frame - due) > FRAME_TOLERANCE)
            errors.push_back("beep " + std::to_string(k) + " on frame " + std::to_string(frame) + ", due on " +
                             std::to_string(due) + (played.beeps[k].clip != clip ? ", the wrong clip" : "") +
                             "\n" + describe(played));
    }
    if (played.frames_at_prompt + UNWRITTEN_PASSES < first + played.ideal.length_ms * RATE / 1000)
        errors.push_back("the prompt came before the line was mixed in full");
    return errors;
}

// A thread of the program's own priority kept waiting this long means the
// machine could hold the program's up too: well under the head start it
// gives a clip (START_AHEAD in sound/padded_clips.h, less one mixing pass),
// yet far over how late an ordinary thread wakes on a machine that is not
// overrun.
constexpr double BUSY_MS = 20;
constexpr int TRIES = 3;

// Makes up to TRIES tries, each returning what was off in it. A try that
// was off while the machine kept an ordinary thread waiting over BUSY_MS is
// set aside; the first one off without that fails the test; when every try
// was set aside the test is skipped with their figures.
void judge_tries(const std::function<std::vector<std::string>()>& make_try) {
    std::string set_aside;
    for (int attempt = 1; attempt <= TRIES; ++attempt) {
        harness::StallWatch watch(harness::StallWatch::Priority::ordinary);
        const std::vector<std::string> errors = make_try();
        const double waited_ms = watch.stop();
        if (errors.empty()) return;
        if (waited_ms <= BUSY_MS) {
            for (const std::string& error : errors) ADD_FAILURE() << error;
            return;
        }
        char figures[160];
        std::snprintf(figures, sizeof figures,
                      "try %d: %zu things off the beat while the machine kept a thread waiting %.1f ms\n",
                      attempt, errors.size(), waited_ms);
        std::fputs(figures, stdout);
        set_aside += figures + errors.front() + "\n";
    }
    GTEST_SKIP() << "every try was spoiled by a busy machine:\n" << set_aside;
}

struct Line {
    const char* name;
    const char* typed;
    size_t signs;
};

void PrintTo(const Line& line, std::ostream* os) { *os << line.name; }

// On each build under test. The clips are looked for as Debian's Linux
// build of SDL2_mixer and libmpg123 decodes them, sample for sample; so on
// the Windows build this also shows that its decoding is the same, with no
// encoder padding ahead of the tone.
class DiskAudio : public testing::TestWithParam<std::tuple<harness::Build, Line>> {};

TEST_P(DiskAudio, EveryBeepStartsOnItsFrame) {
    // Named apart: clang lets no lambda capture a structured binding.
    const harness::Build& build = std::get<0>(GetParam());
    const Line& line = std::get<1>(GetParam());
    if (build.under_wine) harness::keep_wine_prefix_to_itself();
    judge_tries([&] {
        DiskRun run = start_on_disk({}, build);
        const Played played = play(run, line.typed);
        if (!played.missing.empty()) return off_the_beat(played);
        EXPECT_EQ(played.ideal.signs, line.signs);
        finish(run.session);
        return off_the_beat(played);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DiskAudio,
    testing::Combine(testing::ValuesIn(harness::builds_under_test()),
                     testing::Values(Line{"sos", "sos", 11}, Line{"e_t_e", "e t e", 9},
                                     Line{"word_gap", "ab cd", 18},
                                     Line{"forty_signs", "qrs 599 tu", 40})),
    build_and_case_name<Line>);

// Stopped mid-line (Ctrl+Z) and continued: the rest of the line goes on in
// its rhythm, and the line ends that much later.
TEST(DiskAudioStall, StopAndContinueKeepTheRhythm) {
    constexpr auto STOPPED = 1s;
    judge_tries([&] {
        DiskRun run = start_on_disk();
        const Played played = play(run, "sos", [&] {
            std::this_thread::sleep_for(1100ms);  // in the dashes
            kill(run.session.pid, SIGSTOP);
            std::this_thread::sleep_for(STOPPED);
            kill(run.session.pid, SIGCONT);
        });
        if (!played.missing.empty()) return off_the_beat(played);
        finish(run.session);
        std::vector<std::string> errors = off_the_beat(played);
        // The disk driver mixes a little faster than the clock; 10 % of the
        // line is room for that.
        const double least = std::chrono::duration<double>(STOPPED).count() +
                             0.9 * static_cast<double>(played.ideal.length_ms) / 1000;
        if (played.seconds < least)
            errors.push_back("the line took " + std::to_string(played.seconds) + " s, less than " +
                             std::to_string(least) + " s");
        return errors;
    });
}

// A stream that runs slower than the clock still gets every beep on its
// frame, and the prompt waits until it has mixed the whole line.
TEST(DiskAudioStall, SlowStreamSetsThePace) {
    // Each pass of the disk driver waits this many ms: twice or more a
    // pass's own length, for any buffer up to 2048 frames.
    judge_tries([] {
        DiskRun run = start_on_disk({"SDL_DISKAUDIODELAY=100"});
        const Played played = play(run, "et");
        if (!played.missing.empty()) return off_the_beat(played);
        EXPECT_GT(played.seconds, static_cast<double>(played.ideal.length_ms) / 1000 + 0.3)
            << "the stream was not slow: the test shows nothing";
        finish(run.session);
        return off_the_beat(played);
    });
}

}  // namespace
