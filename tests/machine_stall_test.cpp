// Beeps stay whole on a machine that now and then runs no program at all
// for a while, as a busy virtual machine does: a private sound server and
// ditwell are stopped together for 20 or 25 ms every 0.3-0.5 s while a few
// lines play, and no beep of the recording may have a gap in it. The queue
// the program keeps at the server must ride such a stall out, on each way to
// a server where the program's own settings can do it, for as long as its
// margin holds steadily on this machine (bench/README.md, freeze_bench):
// through ALSA 25 ms, which two buffers of 512 frames fail. Not through
// PipeWire's PulseAudio service: there the graph's cycle decides, which
// follows the queue only at a delay of the first beep far over 60 ms.
//
// The machine may stall on its own on top of the freezes, for longer than
// any queue can ride out: a freeze then lasts longer than the case's, or
// the freezing thread, at real-time priority, wakes late between freezes.
// A thread of ordinary priority, as the server and the program have, may
// also be kept waiting by other work after a freeze. A try with cut beeps
// that saw any of these tells nothing of the program and is
// set aside; when every try was spoiled so, the test is skipped, saying
// what the machine did.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_launch.h"
#include "freezer.h"
#include "morse_schedule.h"
#include "server_daemon.h"
#include "sound_paths.h"
#include "stall_watch.h"
#include "tone_onsets.h"

namespace {

using namespace std::chrono_literals;
using namespace harness;

constexpr int RATE = SoundServer::RATE;
// A path and how long its freezes last.
struct Stalls {
    std::string path;
    std::chrono::milliseconds freeze;
};

void PrintTo(const Stalls& stalls, std::ostream* out) {
    *out << stalls.path << ", freezes of " << stalls.freeze.count() << " ms";
}
// 23 beeps, about 8 s.
const std::vector<std::string> LINES = {"sos", "paris"};
// A stall of the machine's own this long, on top of a freeze, may use up
// what the queue holds beyond the freeze.
constexpr double OWN_STALL_MS = 8;
// A freeze may run this much over the case's length (the real-time thread
// wakes to end it within a fraction of a millisecond) and still be the
// case's: beyond, the machine itself stalled in the freeze.
constexpr double FREEZE_OVERRUN_MS = 1;
constexpr int TRIES = 3;

struct Try {
    std::string trouble;  // what kept the try from telling anything
    size_t expected = 0, found = 0, cut = 0;
    Freezes freezes;
    // How long a thread of the server's and the program's ordinary priority
    // was kept waiting by other work: they may have been kept as long after
    // a freeze, which no queue is meant to ride out.
    double kept_waiting_ms = 0;
};

Try failed(std::string why) {
    Try result;
    result.trouble = std::move(why);
    return result;
}

Try play_through_freezes(const SoundPath& path, std::chrono::milliseconds freeze) {
    Try result;
    const std::unique_ptr<SoundServer> sound_server = path.start_server();
    const auto& server = dynamic_cast<const ServerDaemon&>(*sound_server);
    Recording recording(server);
    if (!recording.wait_steady(500ms, 20s)) return failed("the null sink never started mixing");
    std::vector<std::string> env = server.client_env();
    env.push_back("SDL_AUDIODRIVER=" + path.sdl_driver);
    const TempFolder workdir = make_ditwell_workdir();
    Child session = spawn(ditwell_launch(workdir, false, env));
    if (read_until_connected(server, session, PROMPT, 0, Clock::now() + 20s) != Awaited::seen)
        return failed("no prompt: " + session.err);
    if (std::string trouble = wait_until_playing(server, recording, session.pid); !trouble.empty())
        return failed(trouble);
    const size_t typed_at = recording.samples();
    std::vector<bool> is_long;
    {
        StallWatch ordinary(StallWatch::Priority::ordinary);
        Freezer freezer({server.pid(), session.pid}, freeze);
        for (const std::string& line : LINES) {
            const size_t seen = session.out.size();
            write_all(session, line + "\n", Clock::now() + 20s);
            if (read_until(session, PROMPT, seen, Clock::now() + 60s) != Awaited::seen)
                return failed("no prompt after \"" + line + "\": " + session.err);
            const Schedule beeps = schedule(shown_morse(session.out, seen));
            is_long.insert(is_long.end(), beeps.is_long.begin(), beeps.is_long.end());
        }
        result.freezes = freezer.stop();
        result.kept_waiting_ms = ordinary.stop();
    }
    recording.record_more(500ms);
    const std::vector<int16_t> all = recording.stop();
    finish_child(session, Clock::now() + 20s);
    const auto samples = std::span(all).subspan(typed_at);
    size_t split = 0;
    const std::vector<Tone> beeps = join_split_beeps(find_tones(samples, RATE), is_long, split);
    result.expected = is_long.size();
    result.found = beeps.size();
    result.cut = beeps_with_dropouts(samples, RATE, beeps);
    return result;
}

class MachineStall : public testing::TestWithParam<Stalls> {};

// What spoiled a try for judging: empty when the freezes were the case's
// and the machine did not stall on its own.
std::string spoiled(const Try& t, std::chrono::milliseconds freeze) {
    const Freezes& freezes = t.freezes;
    char why[160] = "";
    const double overrun = freezes.longest_ms - static_cast<double>(freeze.count());
    if (overrun > FREEZE_OVERRUN_MS)
        std::snprintf(why, sizeof why, "a freeze lasted %.1f ms, %.1f ms over the case's", freezes.longest_ms,
                      overrun);
    else if (freezes.machine_stall_ms > OWN_STALL_MS)
        std::snprintf(why, sizeof why, "the machine stalled on its own for %.1f ms between freezes",
                      freezes.machine_stall_ms);
    else if (t.kept_waiting_ms > OWN_STALL_MS)
        std::snprintf(why, sizeof why, "the machine, busy with other work, kept an ordinary thread waiting %.1f ms",
                      t.kept_waiting_ms);
    return why;
}

TEST_P(MachineStall, EveryBeepWholeThroughFreezes) {
    const SoundPath& path = sound_path(GetParam().path);
    std::string set_aside;
    for (int attempt = 1; attempt <= TRIES; ++attempt) {
        const Try t = play_through_freezes(path, GetParam().freeze);
        ASSERT_EQ(t.trouble, "");
        ASSERT_GT(t.freezes.count, 10);
        // Whole through freezes as long as the case's or longer: the
        // program rode them out, whatever else the machine did.
        if (t.cut == 0 && t.found == t.expected) return;
        const std::string why = spoiled(t, GetParam().freeze);
        if (why.empty()) {
            EXPECT_EQ(t.found, t.expected) << "beeps lost or run together";
            EXPECT_EQ(t.cut, 0u) << "beeps with a gap, of " << t.found << ", through " << t.freezes.count
                                 << " freezes of up to " << t.freezes.longest_ms << " ms";
            return;
        }
        char figures[200];
        std::snprintf(figures, sizeof figures, "try %d: %zu of %zu beeps cut, %zu found; %s\n", attempt, t.cut,
                      t.expected, t.found, why.c_str());
        std::fputs(figures, stdout);
        set_aside += figures;
    }
    GTEST_SKIP() << "every try was spoiled by the machine, not the freezes:\n" << set_aside;
}

INSTANTIATE_TEST_SUITE_P(Paths, MachineStall,
                         testing::Values(Stalls{"pulseaudio", 20ms}, Stalls{"alsa_pulse", 25ms},
                                         Stalls{"pipewire", 20ms}),
                         [](const testing::TestParamInfo<Stalls>& info) {
                             return info.param.path + "_" + std::to_string(info.param.freeze.count()) + "ms";
                         });

}  // namespace
