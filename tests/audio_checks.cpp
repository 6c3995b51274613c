#include "audio_checks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <span>
#include <thread>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "morse_schedule.h"
#include "onset_errors.h"
#include "server_tools.h"
#include "tone_onsets.h"
#include "wine_lock.h"

namespace {

using namespace std::chrono_literals;

// Every beep starts on its exact frame of the stream, and the server passes
// the samples through untouched, so the recording holds the rhythm to the
// sample until the stream runs dry (a stall) and the server plays silence
// in the meantime. A stall makes an interval longer by more than this and
// moves the rest of the line; any other interval must be this exact.
constexpr double INTERVAL_TOLERANCE = 0.001;
// In a line with no stall seen, stalls too short to tell apart may still
// add up over the line.
constexpr double ONSET_TOLERANCE = 0.002;
constexpr double LENGTH_TOLERANCE = 0.03;
constexpr double SHORT_LENGTH = 0.1;
constexpr double LONG_LENGTH = 0.3;
constexpr int ATTEMPTS = 3;
// Wine's stream stalls or drops in about half the lines, and in most of
// them on a busy machine.
constexpr int ATTEMPTS_UNDER_WINE = 8;
// Wine drops what a new stream plays at first (0.4 to 0.6 s seen); this
// much more is waited after the stream plays steadily.
constexpr auto WINE_LEAD_IN = 1500ms;

// Each clip always plays whole, and the tone finder measures the same
// samples the same way every time, so every dot comes out as long as every
// other, and so does every dash. A beep more than this off the others of its
// kind, or of neither length, has lost samples on the way to the sink or
// gained a silent stretch inside. (Where the stream runs dry, PulseAudio
// plays silence until more comes; PipeWire's PulseAudio protocol may also
// drop samples, which moves the rest of the line earlier.)
constexpr double DROPOUT_LENGTH = 0.002;

bool cut_by_dropout(const std::vector<Tone>& tones) {
    std::vector<double> lengths[2];  // dots', dashes'
    for (const Tone& tone : tones) {
        if (std::abs(tone.length - SHORT_LENGTH) <= LENGTH_TOLERANCE)
            lengths[0].push_back(tone.length);
        else if (std::abs(tone.length - LONG_LENGTH) <= LENGTH_TOLERANCE)
            lengths[1].push_back(tone.length);
        else
            return true;
    }
    for (std::vector<double>& kind : lengths) {
        if (kind.empty()) continue;
        std::ranges::nth_element(kind, kind.begin() + kind.size() / 2);
        const double usual = kind[kind.size() / 2];
        if (std::ranges::any_of(kind, [&](double l) { return std::abs(l - usual) > DROPOUT_LENGTH; }))
            return true;
    }
    return false;
}

std::vector<std::string> program_env(const SoundServer& server, const std::string& sdl_driver) {
    std::vector<std::string> env = server.client_env();
    env.push_back("SDL_AUDIODRIVER=" + sdl_driver);
    return env;
}

// The first prompt comes once the audio output is open, which may wait for
// the server to connect the program's stream.
void wait_for_prompt(const SoundServer& server, harness::Child& session, const std::string& prompt) {
    read_until_connected(server, session, prompt, 0, Clock::now() + 20s);
    wait_for(session, prompt, 0, 0s);  // fails the test, with all the output, if it is not there
}

// Ends the program however the test leaves, so that no player outlives it.
struct Finisher {
    harness::Child& session;
    std::optional<harness::Ran> finished;
    harness::Ran& get() {
        if (!finished) finished = finish(session);
        return *finished;
    }
    ~Finisher() { get(); }
};

}  // namespace

void AudioTest::SetUp() {
    server = start_server();
    recording.emplace(*server);
}

void AudioTest::TearDown() {
    if (HasFailure() && server) {
        const std::string log = server->log();
        std::cout << server->name() << " log (end):\n" << harness::tail(log, 4000) << "\n";
        if (recording) std::cout << "recorder's messages:\n" << recording->errors() << "\n";
    }
    recording.reset();
    server.reset();
}

void expect_sos_in_rhythm(const SoundServer& server, Recording& recording,
                          const std::string& sdl_driver, double block_seconds,
                          const harness::Build& build) {
    const bool under_wine = build.under_wine;
    const std::string prompt = harness::through_pipes(build, PROMPT);
    // An error less the whole blocks in it, when the stream moves by blocks.
    const auto off_the_block = [block_seconds](double error) {
        if (block_seconds <= 0) return error;
        return error - block_seconds * std::round(error / block_seconds);
    };
    // An idle sink may mix in lumps of a second or two and finish the one
    // under way before it heeds the recorder's short fragments: the first
    // samples can come late.
    ASSERT_TRUE(recording.wait_steady(500ms, 20s)) << "the sink never started mixing";
    if (under_wine) harness::keep_wine_prefix_to_itself();

    harness::Child session = start_ditwell(make_workdir(), false, program_env(server, sdl_driver), build);
    Finisher finisher{session, std::nullopt};
    wait_for_prompt(server, session, prompt);
    ASSERT_FALSE(testing::Test::HasFailure());

    const std::string trouble = wait_until_playing(server, recording, session.pid);
    ASSERT_EQ(trouble, "");
    if (under_wine) std::this_thread::sleep_for(WINE_LEAD_IN);

    const Schedule sos = schedule("••• --- •••");
    std::vector<double> expected_onsets;
    for (const int64_t ms : sos.onset_ms) expected_onsets.push_back(static_cast<double>(ms) / 1000);
    const std::vector<bool>& expected_long = sos.is_long;

    // A stall (the server or the player's audio thread woken too late on a
    // busy machine, so the stream ran dry for a moment) cuts a beep or
    // moves the rest of the line; such a line is typed again. Anything else
    // that is wrong fails at once.
    std::vector<Tone> tones;
    OnsetErrors errors, drops;
    for (int attempt = 1;; ++attempt) {
        const size_t typed_at = recording.samples();
        const size_t answer_from = session.out.size();
        type(session, "SOS\n");
        wait_for(session, prompt, answer_from);
        ASSERT_FALSE(testing::Test::HasFailure());
        // The line is over when the prompt returns, but the last beep is
        // still in the server's buffers.
        ASSERT_TRUE(recording.record_more(500ms)) << "the recording stopped:\n" << recording.errors();
        const std::vector<int16_t> samples = recording.contents();
        tones = find_tones(std::span(samples).subspan(typed_at), SoundServer::RATE);
        // Printed every time, so a failure below shows the whole rhythm.
        std::cout << "tones after typing SOS (attempt " << attempt << "):\n" << describe(tones);
        std::vector<double> onsets;
        for (const Tone& tone : tones) onsets.push_back(tone.onset);
        errors = onset_errors(onsets, expected_onsets, INTERVAL_TOLERANCE);
        // PipeWire's PulseAudio protocol at times drops samples as well:
        // one interval shortened for good, the mirror image of a stall.
        drops = onset_errors(expected_onsets, onsets, INTERVAL_TOLERANCE);
        const bool dropped = drops.stalls > 0;
        // A stall just before the last beep leaves no later beep to show
        // it for one: a long last interval may be one, and the line is typed
        // again. A beep the program itself places late is late every time.
        const size_t n = errors.error.size();
        const bool last_long = tones.size() == expected_onsets.size() && n >= 2 &&
                               off_the_block(errors.error[n - 1] - errors.error[n - 2]) > INTERVAL_TOLERANCE;
        const bool stalled = cut_by_dropout(tones) || errors.stalls > 0 || dropped || last_long;
        if (!stalled || attempt == (under_wine ? ATTEMPTS_UNDER_WINE : ATTEMPTS)) break;
        std::cout << "the stream stalled; typing SOS again\n";
    }
    recording.stop();
    const harness::Ran& run = finisher.get();

    ASSERT_EQ(tones.size(), 9u) << "ditwell wrote to stderr:\n" << run.err;
    for (size_t i = 0; i < tones.size(); ++i) {
        // Even across stalls no interval may come out short, and none that
        // spans no stall may be off at all.
        // Where Wine's stream stalled or dropped, the interval is Wine's.
        const bool wine_moved_it = under_wine && (errors.after_stall[i] || drops.after_stall[i]);
        if (i > 0 && !wine_moved_it) {
            const double interval_error = off_the_block(errors.error[i] - errors.error[i - 1]);
            if (errors.after_stall[i] && block_seconds <= 0)
                EXPECT_GT(interval_error, 0) << "interval before tone " << i;
            else
                EXPECT_NEAR(interval_error, 0, INTERVAL_TOLERANCE) << "interval before tone " << i;
        }
        const bool line_moved = errors.stalls > 0 || (under_wine && drops.stalls > 0);
        if (!line_moved || block_seconds > 0) {
            EXPECT_NEAR(off_the_block(tones[i].onset - tones[0].onset - expected_onsets[i]), 0,
                        ONSET_TOLERANCE)
                << "onset of tone " << i;
        }
        const double clip_length = expected_long[i] ? LONG_LENGTH : SHORT_LENGTH;
        const char* kind = expected_long[i] ? "long" : "short";
        if (under_wine && tones[i].length > clip_length) {
            // Wine's stream may stall inside a beep, which then sounds
            // longer by the silence in it; its kind must still be plain: a
            // dot shorter than halfway to a dash.
            EXPECT_TRUE(expected_long[i] || tones[i].length < (SHORT_LENGTH + LONG_LENGTH) / 2)
                << "tone " << i << " should be " << kind;
        } else {
            EXPECT_NEAR(tones[i].length, clip_length, LENGTH_TOLERANCE) << "tone " << i << " should be " << kind;
        }
    }
}

void expect_ctrl_c_to_end_playback(const SoundServer& server, const std::string& sdl_driver) {
    harness::Child session = start_ditwell(make_workdir(), true, program_env(server, sdl_driver));
    wait_for_prompt(server, session, on_terminal(PROMPT));
    const harness::Ran run = press_ctrl_c_during_sos(session, harness::native_build());
    EXPECT_TRUE(run.out.ends_with(on_terminal(RULE) + INTERRUPTED_ON_TERMINAL)) << run.out;
}
