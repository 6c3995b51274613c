// Memory stays bounded: a refused line costs the same however long it is, an
// accepted one no more than its Morse text, and memory that runs out ends
// the program with its own diagnostic. Shown with an address-space limit in
// the program, as `ulimit -v 200000` sets it, not by timing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "morse/text_to_morse.h"
#include "odd_clips.h"
#include "silent_mp3.h"
#include "through_shell.h"


namespace {

using namespace std::chrono_literals;

// AddressSanitizer cannot run under an address-space limit (SANITIZED);
// there the lines are still checked, unlimited.

const std::string LIMIT_ADDRESS_SPACE = "ulimit -v 200000";

harness::Child start_limited(bool limited) {
    return harness::spawn(
        through_shell(harness::ditwell_launch(make_workdir(), false), limited ? LIMIT_ADDRESS_SPACE : ""));
}

constexpr size_t MiB = size_t{1} << 20;

// Types `head`, then `pattern` over and over up to `body_bytes`, then
// `tail`, without holding the whole input here; stops quietly where the
// program stops reading.
void feed(harness::Child& session, std::string_view head, std::string_view pattern, size_t body_bytes,
          std::string_view tail) {
    std::string block;
    while (block.size() < 64 * 1024) block += pattern;
    const Clock::time_point deadline = Clock::now() + 120s;
    if (!harness::write_all(session, head, deadline)) return;
    for (size_t left = body_bytes; left > 0;) {
        const size_t size = std::min(left, block.size());
        if (!harness::write_all(session, std::string_view(block).substr(0, size), deadline)) return;
        left -= size;
    }
    harness::write_all(session, tail, deadline);
}

struct HugeInput {
    const char* name;
    std::string head;
    std::string pattern;
    size_t body_bytes;
    std::string tail;
    std::string out;
};

void PrintTo(const HugeInput& h, std::ostream* os) { *os << h.name; }

class HugeLines : public testing::TestWithParam<HugeInput> {};

TEST_P(HugeLines, AreRefusedWithinTheLimit) {
    harness::Child session = start_limited(!SANITIZED);
    feed(session, GetParam().head, GetParam().pattern, GetParam().body_bytes, GetParam().tail);
    const harness::Ran run = finish(session);
    EXPECT_EQ(run.out, GetParam().out);
    EXPECT_EQ(run.err, END_OF_INPUT);
    EXPECT_EQ(run.exit.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HugeLines,
    testing::Values(
        HugeInput{"punctuation_200MiB", "", "!", 200 * MiB, "\ne\n",
                  PROMPT + REFUSAL + PROMPT + shown("•") + PROMPT},
        // The end of input stands for the line break that never comes.
        HugeInput{"nul_bytes_200MiB_without_a_break", "", std::string(1, '\0'), 200 * MiB, "",
                  PROMPT + REFUSAL + PROMPT},
        // Letters after the bad byte would cost their Morse text, about
        // 1.6 GB, were they converted.
        HugeInput{"bad_byte_then_200MiB_of_letters", "\xFF", "sos", 200 * MiB, "\nhi\n",
                  PROMPT + REFUSAL + PROMPT + shown("•••• ••") + PROMPT},
        HugeInput{"letters_then_a_bad_byte_then_200MiB_more", std::string(MiB, 'e') + "!", "e",
                  200 * MiB, "\ne\n", PROMPT + REFUSAL + PROMPT + shown("•") + PROMPT}),
    [](const testing::TestParamInfo<HugeInput>& info) { return info.param.name; });

TEST(OutOfMemory, EndsWithItsOwnDiagnostic) {
    if (SANITIZED) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    // "h" is "••••": 13 bytes of Morse text per byte typed, 260 MB in all.
    harness::Child session = start_limited(true);
    feed(session, "", "h", 20 * MiB, "\ne\n");
    const harness::Ran run = finish(session);
    EXPECT_EQ(run.out, PROMPT);
    EXPECT_EQ(run.err, "ditwell: out of memory\n");
    EXPECT_EQ(run.exit.exit_code, 1);
    EXPECT_EQ(run.exit.signal, 0);
}

// A long line is read and converted in pieces of 64 KiB. A character that
// straddles a piece border must come out as it would in a short line,
// lower-cased by what it is: KELVIN SIGN is a k, U+0130 (I with a dot
// above) an i with a combining dot, which the book lacks.
struct Straddle {
    const char* name;
    std::string at_border;  // its first byte is the last of the first piece
    std::string morse;      // of at_border followed by "e"; empty if refused
};

void PrintTo(const Straddle& s, std::ostream* os) { *os << s.name; }

class PieceBorders : public testing::TestWithParam<Straddle> {};

TEST_P(PieceBorders, SplitNoCharacter) {
    harness::Child session = start_ditwell(make_workdir(), false);
    type(session, std::string(PIECE_BYTES - 1, 'e') + GetParam().at_border + "e\n");
    if (GetParam().morse.empty()) {
        type(session, "e\n");
        const harness::Ran run = finish(session);
        EXPECT_EQ(run.out, PROMPT + REFUSAL + PROMPT + shown("•") + PROMPT);
        EXPECT_EQ(run.err, END_OF_INPUT);
        EXPECT_EQ(run.exit.exit_code, 1);
        return;
    }
    // Shown in full; its hours of sound are cut short.
    wait_for(session, RULE);
    const harness::Ran run = interrupt_expecting_130(session);
    std::string morse;
    for (size_t i = 0; i < PIECE_BYTES - 1; ++i) morse += "• ";
    EXPECT_EQ(run.out, PROMPT + shown(morse + GetParam().morse));
}

INSTANTIATE_TEST_SUITE_P(
    Characters, PieceBorders,
    testing::Values(Straddle{"capital_letter", "S", "••• •"},
                    Straddle{"kelvin_sign", "\u212A", "-•- •"},
                    Straddle{"capital_i_with_dot_above", "\u0130", ""},
                    Straddle{"e_acute", "\u00E9", ""},
                    Straddle{"four_byte_emoji", "\U0001F600", ""},
                    Straddle{"truncated_sequence", "\xE2\x80", ""},
                    Straddle{"carriage_return", "\r", ""}),
    [](const testing::TestParamInfo<Straddle>& info) { return info.param.name; });

// Clips under an address-space limit, on the Linux builds (Wine cannot run
// under one): a clip is called too long only when it is, and an allocation
// the system refuses is told as such, whatever the decoder makes of it.
struct LimitedClip {
    const char* name;
    std::string limit;
    std::function<std::string()> dot_clip;  // none: the shipped beep
    std::string out;
    std::string err;
};

void PrintTo(const LimitedClip& c, std::ostream* os) { *os << c.name; }

class ClipsUnderALimit : public testing::TestWithParam<std::tuple<harness::Build, LimitedClip>> {};

TEST_P(ClipsUnderALimit, AreToldTruly) {
    const auto& [build, clip] = GetParam();
    if (SANITIZED && clip.limit.starts_with("ulimit -v"))
        GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    const std::filesystem::path workdir = make_workdir();
    if (clip.dot_clip)
        std::ofstream(workdir / "assets/fx/short_beep.mp3", std::ios::binary | std::ios::trunc) << clip.dot_clip();
    const harness::Ran run =
        run_program(through_shell(harness::ditwell_launch(workdir, false, {}, build), clip.limit), "e\n");
    EXPECT_EQ(run.out, clip.out);
    EXPECT_EQ(run.err, clip.err);
    EXPECT_EQ(run.exit.exit_code, 1);
}

// The Linux builds that run natively: under emulation, qemu itself
// reserves a translation buffer and the guest's address space within the
// same limit, so a limit says nothing of what the program asks for.
std::vector<harness::Build> native_linux_builds() {
    std::vector<harness::Build> builds = harness::linux_builds();
    std::erase_if(builds, [](const harness::Build& build) { return build.emulated; });
    return builds;
}

// A second of WAV whose header claims 4 GiB, as ffmpeg leaves it in a pipe:
// SDL allocated what the header said, which a limit refuses.
std::string wav_sized_as_a_stream() { return harness::sized_as_a_stream(harness::silent_wav(44100, 44100)); }

// 2 MiB of the long beep's frames, each followed by a stray frame header:
// 1.7 MB of the decoder's warnings.
std::string mp3_that_makes_the_decoder_warn() {
    std::ifstream beep(make_workdir() / "assets/fx/long_beep.mp3", std::ios::binary);
    return noisy_mp3(std::string(std::istreambuf_iterator<char>(beep), {}), 2 << 20);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ClipsUnderALimit,
    testing::Combine(
        testing::ValuesIn(native_linux_builds()),
        testing::Values(
            LimitedClip{"shipped_beeps_in_1_GB", "ulimit -v 1000000", {}, PROMPT + shown("•") + PROMPT,
                        END_OF_INPUT},
            LimitedClip{"shipped_beeps_in_300_MB", "ulimit -v 300000", {}, PROMPT + shown("•") + PROMPT,
                        END_OF_INPUT},
            LimitedClip{"wav_claiming_4_GiB_in_1_GB", "ulimit -v 1000000", wav_sized_as_a_stream,
                        PROMPT + shown("•") + PROMPT, END_OF_INPUT},
            LimitedClip{"wav_claiming_4_GiB_in_300_MB", "ulimit -v 300000", wav_sized_as_a_stream,
                        PROMPT + shown("•") + PROMPT, END_OF_INPUT},
            // Decoding five minutes takes about 110 MB more than the start.
            // What the libraries write while they start is caught in a pipe,
            // which no file size limit touches: caught in a file, these
            // ended the program by SIGXFSZ, saying nothing.
            LimitedClip{"decoder_warnings_under_ulimit_f_256", "ulimit -f 256", mp3_that_makes_the_decoder_warn,
                        PROMPT + shown("•") + PROMPT, END_OF_INPUT},
            // PulseAudio sizes its shared memory by ftruncate, which the limit
            // refuses: that is no reason to die either.
            LimitedClip{"no_sound_server_under_ulimit_f_0",
                        "ulimit -f 0\nexport SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:/nonexistent", {}, "",
                        "ditwell: cannot start audio: Could not setup connection to PulseAudio (ftruncate() failed: "
                        "File too large)\n"},
            LimitedClip{"five_minutes_in_100_MB", "ulimit -v 100000", [] { return harness::silent_mp3(298); },
                        "", "ditwell: out of memory\n"})),
    build_and_case_name<LimitedClip>);

}  // namespace
