// A sound server that dies or freezes while ditwell runs, as when a desktop
// session's server crashes or hangs: the prompt comes back within the time
// a stalled stream may hold a line up, every later line is answered in its
// own time, and nothing of the audio libraries reaches stderr.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "morse_schedule.h"
#include "server_daemon.h"
#include "sound_paths.h"
#include "tone_onsets.h"

namespace {

using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

// How long the stream may hold a line up, the waits of the lines typed
// (from the beat every sound test expects), and room for a busy machine on
// top of anything timed here.
const Seconds HOLD_UP_BOUND = STREAM_STALL_LIMIT;
constexpr Seconds MARGIN = 1.5s;
const Seconds SOS_WAITS = std::chrono::milliseconds(schedule("••• --- •••").length_ms);
const Seconds E_WAIT = std::chrono::milliseconds(schedule("•").length_ms);

struct Loss {
    const char* name;
    const char* path;  // of sound_paths()
    bool mid_line;    // else while the program waits at the prompt
    int signal;       // SIGKILL, or SIGSTOP to freeze it
    Seconds frozen;   // how long a freeze lasts; zero: to the end of the test
};

void PrintTo(const Loss& l, std::ostream* os) { *os << l.name; }

// The path's server, which the test kills or stops by its process id: every
// path's server is a daemon of the tests' own.
std::unique_ptr<ServerDaemon> start_daemon(const SoundPath& path) {
    std::unique_ptr<SoundServer> server = path.start_server();
    if (dynamic_cast<ServerDaemon*>(server.get()) == nullptr)
        throw std::logic_error(path.name + ": its server is not a daemon");
    return std::unique_ptr<ServerDaemon>(static_cast<ServerDaemon*>(server.release()));
}

Seconds since(Clock::time_point start) { return Clock::now() - start; }

class ServerLoss : public testing::TestWithParam<Loss> {};

TEST_P(ServerLoss, NeverHoldsTheProgramUp) {
    const Loss& loss = GetParam();
    const SoundPath& path = sound_path(loss.path);
    std::unique_ptr<ServerDaemon> server;
    try {
        server = start_daemon(path);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    std::vector<std::string> env = server->client_env();
    env.push_back("SDL_AUDIODRIVER=" + path.sdl_driver);

    // A server may take over a second to serve a new stream steadily: a
    // stall of its own, before anything is done to it.
    std::optional<Recording> recording(std::in_place, *server);
    ASSERT_TRUE(recording->wait_steady(500ms, 20s)) << "the sink never started mixing";
    harness::Child session = start_ditwell(make_workdir(), false, env);
    read_until_connected(*server, session, PROMPT, 0, Clock::now() + 20s);
    wait_for(session, PROMPT, 0, 0s);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(wait_until_playing(*server, *recording, session.pid), "");
    // Only a short freeze leaves the server able to record the line.
    if (loss.frozen == Seconds(0)) recording.reset();
    const size_t typed_at = recording ? recording->samples() : 0;

    bool frozen = false;
    const auto strike = [&] {
        ASSERT_EQ(kill(server->pid(), loss.signal), 0);
        if (loss.signal != SIGSTOP) return;
        frozen = true;
        if (loss.frozen == Seconds(0)) return;
        std::this_thread::sleep_for(loss.frozen);
        kill(server->pid(), SIGCONT);
        frozen = false;
    };

    if (!loss.mid_line) {
        strike();
        std::this_thread::sleep_for(300ms);
    }
    const Clock::time_point typed = Clock::now();
    type(session, "sos\n");
    if (loss.mid_line) {
        wait_for(session, RULE, PROMPT.size());
        std::this_thread::sleep_for(600ms);  // among the first three dots
        strike();
    }
    wait_for(session, PROMPT, PROMPT.size(), 30s);
    const Seconds sos_took = since(typed);
    std::cout << "sos took " << sos_took.count() << " s from typing to the next prompt\n";
    EXPECT_GE(sos_took, SOS_WAITS);
    if (loss.frozen > Seconds(0)) {
        // A stall within the bound is waited out, as any slow stream is,
        // and every beep is heard: none passed over as if it had stopped.
        EXPECT_GE(sos_took, SOS_WAITS + loss.frozen - 0.3s) << "the prompt did not wait for the stream";
        EXPECT_LE(sos_took, SOS_WAITS + loss.frozen + MARGIN);
        recording->record_more(500ms);
        const std::vector<int16_t> samples = recording->stop();
        const std::vector<Tone> tones =
            find_tones(std::span(samples).subspan(std::min(typed_at, samples.size())), SoundServer::RATE);
        std::string kinds;
        for (const Tone& tone : tones) kinds += tone.length < 0.2 ? '.' : '-';
        EXPECT_EQ(kinds, "...---...") << describe(tones);
    } else {
        EXPECT_LE(sos_took, SOS_WAITS + HOLD_UP_BOUND + MARGIN);
    }

    // The next line takes its own wait and no more, though the stream may
    // still stand: it is not held up a second time.
    const size_t answered = session.out.size();
    const Clock::time_point typed_again = Clock::now();
    type(session, "e\n");
    wait_for(session, PROMPT, answered, 30s);
    EXPECT_GE(since(typed_again), E_WAIT);
    EXPECT_LE(since(typed_again), E_WAIT + MARGIN);

    if (frozen) kill(server->pid(), SIGCONT);
    const harness::Ran run = finish(session);
    EXPECT_EQ(run.out, PROMPT + shown("••• --- •••") + PROMPT + shown("•") + PROMPT);
    EXPECT_EQ(run.err, END_OF_INPUT);
    EXPECT_EQ(run.exit.exit_code, 1);
    if (HasFailure()) std::cout << server->name() << " log:\n" << server->log() << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerLoss,
    testing::Values(
        Loss{"pipewire_killed_at_the_prompt", "pipewire", false, SIGKILL, 0s},
        Loss{"pipewire_killed_mid_line", "pipewire", true, SIGKILL, 0s},
        Loss{"pipewire_frozen_mid_line", "pipewire", true, SIGSTOP, 0s},
        Loss{"pipewire_pulse_protocol_killed_mid_line", "pipewire_pulse", true, SIGKILL, 0s},
        Loss{"pulseaudio_killed_mid_line", "pulseaudio", true, SIGKILL, 0s},
        Loss{"pulseaudio_frozen_at_the_prompt", "pulseaudio", false, SIGSTOP, 0s},
        Loss{"pulseaudio_frozen_mid_line", "pulseaudio", true, SIGSTOP, 0s},
        Loss{"pulseaudio_frozen_for_half_a_second", "pulseaudio", true, SIGSTOP, 0.5s},
        Loss{"alsa_to_pulseaudio_killed_mid_line", "alsa_pulse", true, SIGKILL, 0s}),
    [](const testing::TestParamInfo<Loss>& info) { return info.param.name; });

}  // namespace
