// What every audio test checks, whichever sound server of its own it plays
// through: the beeps that really come out of the server's sink, recorded,
// must hold the rhythm of the typed line, and Ctrl+C must still end the
// program while it plays.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "ditwell_launch.h"
#include "sound_server.h"

// Runs each test with a fresh server and a recording of its sink; both are
// stopped when the test ends, the recorder first, each by its process id.
// A failed test shows the server's log and the recorder's messages.
class AudioTest : public testing::Test {
protected:
    virtual std::unique_ptr<SoundServer> start_server() = 0;

    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<SoundServer> server;
    std::optional<Recording> recording;
};

// Starts ditwell with SDL_AUDIODRIVER=`sdl_driver` through `server`, waits
// until its stream plays steadily, types SOS and expects three short, three
// long and three short beeps on the beat. A line with a beep cut by a
// dropout is typed again, up to three times in all. Where the way to the
// server moves the stream by whole blocks (`block_seconds`, dropping or
// adding one at a time), onsets and intervals are held to the beat up to
// whole blocks: the program's placement shows in what is left over.
//
// The Windows build (`build`) plays through Wine's PulseAudio driver, which
// drops the first half second or so of a new stream, so SOS is typed after
// a longer lead-in; and Wine's stream now stalls, now drops samples, which
// moves the rest of the line later or earlier, or lengthens a beep by the
// silence inside it. A line with any of these is typed again, up to eight
// times; an interval across a stall or drop is not held to the beat, and a
// beep lengthened by one need only keep its kind plain.
void expect_sos_in_rhythm(const SoundServer& server, Recording& recording,
                          const std::string& sdl_driver, double block_seconds = 0,
                          const harness::Build& build = harness::native_build());

// On a terminal, Ctrl+C during SOS must end the program within a second,
// with status 130, however SDL_AUDIODRIVER=`sdl_driver` talks to `server`.
void expect_ctrl_c_to_end_playback(const SoundServer& server, const std::string& sdl_driver);
