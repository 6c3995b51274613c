#include <SDL_mixer.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "morse/signs.h"
#include "sound/play_morse.h"
#include "sound/mixed_frames.h"
#include "sound/padded_clips.h"
#include "sound/waits.h"

namespace {

using std::chrono::milliseconds;
using Seconds = std::chrono::duration<double>;

// Short enough to catch every pass of the smallest mixing buffer.
constexpr Seconds SHORTEST_SLEEP = milliseconds(1);

// Where the frame count stood when a wait saw the stream stand still for
// STALL_LIMIT; nothing while it moves. While it is set, lines are paced by
// the clock alone, silently, until the frame count moves past it.
std::optional<int64_t> frames_when_stopped;

UChar32 sign_of(std::string_view sign) {
    UChar32 c;
    int32_t i = 0;
    U8_NEXT(sign.data(), i, static_cast<int32_t>(sign.size()), c);
    return c;
}

int64_t frames_in(milliseconds span) { return span.count() * mixing_rate() / 1000; }

// Returns true once the mixer has made `frame` frames. Each sleep is half of
// what is left at the nominal rate: a stream that runs fast (SDL's dummy
// and disk drivers do) is not overshot, and one that stalls is waited out
// without spinning. Returns false, the stream counted as stopped, when it
// has stood still for STALL_LIMIT. Only the sleeps asked for count towards
// that, so a program that was itself stopped (Ctrl+Z) and continued does
// not take the time it stood for a stall of the stream.
bool wait_for_frame(int64_t frame) {
    int64_t seen = mixed_frames();
    Seconds still{0};
    for (int64_t now; (now = mixed_frames()) < frame;) {
        if (now != seen) {
            seen = now;
            still = Seconds(0);
        } else if (still >= STALL_LIMIT) {
            frames_when_stopped = now;
            return false;
        }
        const Seconds half(0.5 * static_cast<double>(frame - now) /
                           static_cast<double>(mixing_rate()));
        const Seconds nap = std::clamp(half, SHORTEST_SLEEP, Seconds(STALL_LIMIT));
        std::this_thread::sleep_for(nap);
        still += nap;
    }
    return true;
}

// Starts a clip so that its first sound falls on frame `due`, or, when the
// program was held up past it, on the first frame still to be mixed.
// Returns the frame it falls on, or nothing when the stream stopped first.
std::optional<int64_t> start_clip(std::vector<Mix_Chunk>& views, int64_t due) {
    const auto most_ahead = static_cast<int64_t>(views.size()) - 1;
    if (!wait_for_frame(due - most_ahead)) return std::nullopt;
    lock_mixing();
    // No pass runs now, so the clip begins with the next one, at this frame.
    const int64_t next = mixed_frames();
    const int64_t begins = std::max(due, next);
    // A clip that cannot start is passed over; the rhythm goes on.
    Mix_PlayChannel(-1, &views[static_cast<size_t>(begins - next)], 0);
    unlock_mixing();
    return begins;
}

}  // namespace

void play_morse(std::string_view converted_text) {
    static const UChar32 short_sign = sign_of(SHORT_SIGN);
    static const UChar32 long_sign = sign_of(LONG_SIGN);
    // Beeps are placed by the mixed stream's own frame count, each at the
    // line's first frame plus its deadline, so every one begins on its frame
    // and nothing adds up over a long line. A start that comes too late (the
    // program held up, stopped and continued) moves the rest of the line
    // with it: no two beeps bunch together and the rhythm goes on. While the
    // stream is stopped, the clock takes its place: each sign's moment is
    // `clock_start` plus its deadline, and nothing is started, so that no
    // beeps pile up to burst out at once should the stream come back.
    auto clock_start = std::chrono::steady_clock::now();
    int64_t line_start = mixed_frames();
    milliseconds elapsed{0};
    const auto* text = converted_text.data();
    const auto length = static_cast<int64_t>(converted_text.size());
    for (int64_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(text, i, length, c);
        if (c == short_sign || c == long_sign) {
            if (frames_when_stopped) {
                std::this_thread::sleep_until(clock_start + elapsed);
                if (mixed_frames() != *frames_when_stopped) {
                    // It moves again: this beep goes on the next frame mixed.
                    frames_when_stopped.reset();
                    line_start = mixed_frames() - frames_in(elapsed);
                }
            }
            if (!frames_when_stopped) {
                const int64_t due = line_start + frames_in(elapsed);
                if (const auto begins = start_clip(c == short_sign ? short_beep_views : long_beep_views, due))
                    line_start += *begins - due;
                else  // held up as long as a stream may hold a line up; on by the clock from here
                    clock_start = std::chrono::steady_clock::now() - elapsed;
            }
        }
        elapsed += c == short_sign ? DOT_WAIT : OTHER_WAIT;
    }
    // The line is over when its waits have passed by the clock and its last
    // frame has been mixed, whichever comes later: a stream that stalled
    // has not sounded the line in full when the clock says so. Within one
    // pass the clock decides, as a stream that keeps its own pace (SDL's
    // dummy driver) ends its passes a little before or after it.
    std::this_thread::sleep_until(clock_start + elapsed);
    if (!frames_when_stopped) wait_for_frame(line_start + frames_in(elapsed) - pass_frames());
}
