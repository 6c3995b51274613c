// Clips that last long, in each build: one longer than the wait after its
// sign still sounds when the input ends (and when Ctrl+C comes:
// interrupt_test), and one that holds far more
// sound than a beep is refused at start-up before it is decoded.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "odd_clips.h"
#include "silent_mp3.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using harness::Build;
using harness::through_pipes;

void put_dot_clip(const fs::path& workdir, double seconds) {
    std::ofstream(workdir / "assets/fx/short_beep.mp3", std::ios::binary | std::ios::trunc)
        << harness::silent_mp3(seconds);
}

class LongClip : public testing::TestWithParam<Build> {};

// The dot's clip lasts ten times its wait, so the input ends while it still
// sounds; the mixer must still be able to play it while the program ends.
// A race: before it was fixed, about one run in ten of the native build
// through SDL's dummy driver crashed, so that build runs forty-two times,
// with the end coming at other points of the clip. The Windows build, at
// over a second a start under Wine, runs a round of six.
TEST_P(LongClip, EndOfInputWhileItSoundsIsAPlainEnd) {
    const Build build = GetParam();
    const fs::path workdir = make_workdir();
    put_dot_clip(workdir, 2.0);
    const char* lines[] = {"e\n", "ee\n", "eee\n", "e e\n", "e", "ie\n"};
    const int rounds = build == harness::native_build() ? 7 : 1;
    for (int round = 0; round < rounds; ++round) {
        for (const char* line : lines) {
            const harness::Ran run = run_ditwell(workdir, line, {}, build);
            EXPECT_EQ(run.exit.signal, 0) << '"' << line << "\" round " << round;
            EXPECT_EQ(run.exit.exit_code, 1) << '"' << line << "\" round " << round;
            EXPECT_EQ(run.err, through_pipes(build, END_OF_INPUT)) << '"' << line << "\" round " << round;
            EXPECT_TRUE(run.out.starts_with(through_pipes(build, PROMPT + HEADING)) &&
                        run.out.ends_with(through_pipes(build, RULE + PROMPT)))
                << run.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, LongClip, testing::ValuesIn(harness::builds_under_test()),
                         build_test_name);

using harness::silent_wav;

// An MP3 whose first frame holds a Xing header that claims `claimed_frames`
// frames (of 36 ms), followed by `seconds` of silent frames.
std::string mp3_claiming(uint32_t claimed_frames, double seconds) {
    std::string file = harness::silent_mp3(seconds);
    // After the 4-byte frame header and the 9 bytes of side information of a
    // mono MPEG-2 frame; the flags say that the frame count follows.
    const std::string xing = std::string("Xing") + std::string("\0\0\0\1", 4) +
                             char(claimed_frames >> 24) + char(claimed_frames >> 16 & 0xFF) +
                             char(claimed_frames >> 8 & 0xFF) + char(claimed_frames & 0xFF);
    return file.replace(13, xing.size(), xing);
}

struct Length {
    const char* name;
    std::function<std::string()> clip;
    bool refused;
    // Whether the README's bound for any clip, under 100 MB, holds: not for
    // one of minutes that is kept, which costs its length.
    bool under_100_mb = true;
};

// Peak memory in megabytes, as the README gives it.
double peak_mb(const harness::Ran& run) { return run.exit.peak_rss_mib() * (1 << 20) / 1e6; }

void PrintTo(const Length& l, std::ostream* os) { *os << l.name; }

class ClipLength : public testing::TestWithParam<std::tuple<Build, Length>> {};

// Up to five minutes a clip is taken; beyond, start-up ends with the path
// and the limit, quickly, however many hours the file would decode to and
// whatever its headers claim.
TEST_P(ClipLength, IsBoundedByTheSoundItHolds) {
    const auto& [build, length] = GetParam();
    const fs::path workdir = make_workdir();
    std::ofstream(workdir / "assets/fx/short_beep.mp3", std::ios::binary | std::ios::trunc) << length.clip();
    const auto started = Clock::now();
    const harness::Ran run = run_ditwell(workdir, "e\n", {}, build);
    const double took = std::chrono::duration<double>(Clock::now() - started).count();
    // A clip just past the limit was decoded whole and then copied, 120 MB;
    // a WAV header sized by a stream took 4 GB under Wine.
    // The native build of a sanitizer tree keeps twice what it would.
    if (length.under_100_mb && !(SANITIZED && build == harness::native_build())) {
        EXPECT_LT(peak_mb(run), 100.0);
    }
    if (length.refused) {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.exit.exit_code, 1);
        EXPECT_EQ(run.err, through_pipes(build, harness::with_whole_clip_paths(
                                                    build, workdir,
                                                    "ditwell: cannot load assets/fx/short_beep.mp3: holds more "
                                                    "than the 5 minutes of sound a clip may have\n")));
        // Decoding four hours takes over a minute and gigabytes; five
        // minutes a moment, and Wine a few more to start. Under emulation
        // five minutes take 20-50 s to decode, four hours most of an hour.
        EXPECT_LT(took, build.emulated ? 120.0 : 10.0) << "the clip was decoded";
    } else {
        expect_ran(run, {PROMPT + shown("•") + PROMPT, END_OF_INPUT}, build);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, ClipLength,
    testing::Combine(
        testing::ValuesIn(harness::builds_under_test()),
        testing::Values(
            Length{"just_under_five_minutes", [] { return harness::silent_mp3(298); }, false, false},
            Length{"just_over_five_minutes", [] { return harness::silent_mp3(302); }, true},
            Length{"twenty_seconds_over_five_minutes", [] { return harness::silent_mp3(320); }, true},
            Length{"four_hours_in_14_MB", [] { return harness::silent_mp3(4 * 3600); }, true},
            Length{"mp3_claiming_2_s_holding_4_hours", [] { return mp3_claiming(56, 4 * 3600); }, true},
            Length{"mp3_claiming_4_hours_holding_2_s", [] { return mp3_claiming(400000, 2); }, false},
            Length{"wav_of_4_minutes_at_8_kHz", [] { return silent_wav(8000, 240 * 8000); }, false, false},
            // As ffmpeg writes to a pipe: it plays as what it holds.
            Length{"wav_of_1_s_whose_header_claims_4_GiB",
                   [] { return harness::sized_as_a_stream(silent_wav(44100, 44100)); }, false},
            Length{"wav_of_2000_s_at_8_kHz_in_16_MB", [] { return silent_wav(8000, 2000 * 8000); }, true},
            Length{"wav_at_1_kHz_in_16_MB", [] { return silent_wav(1000, 16000 * 1000); }, true},
            // Decoded first to learn its length, it took 110 MB.
            Length{"ms_adpcm_wav_of_68_minutes_in_16_MiB", [] { return ms_adpcm_wav(16 << 20); }, true},
            // At rates this low the mixer's conversion size wrapped, and the
            // conversion wrote far past it: every build crashed.
            Length{"aiff_of_12174_frames_at_2_Hz", [] { return aiff_at(2, 12174); }, true},
            Length{"aiff_of_66943_frames_at_11_Hz", [] { return aiff_at(11, 66943); }, true},
            Length{"voc_of_12174_bytes_at_2_Hz", [] { return voc_at(2, 12174); }, true},
            // An AIFF plays what it holds whatever its COMM chunk claims: it
            // was called too long, or unreadable, the mixer leaking 200 MiB.
            Length{"aiff_of_854_bytes_claiming_300_Mi_frames", [] { return aiff_at(44100, 800, 300u << 20); }, false},
            Length{"aiff_of_854_bytes_claiming_200_Mi_frames", [] { return aiff_at(44100, 800, 200u << 20); }, false})),
    build_and_case_name<Length>);

}  // namespace
