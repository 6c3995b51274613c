#include <SDL_mixer.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "morse/morse_book.h"
#include "sound/beeps.h"
#include "sound/mixed_frames.h"
#include "sound/padded_clips.h"

namespace {

using std::chrono::milliseconds;

// The dot clip lasts one unit (0.1 s) and the dash three, so a dot and its
// gap fill the 0.2 s that follows it.
constexpr milliseconds DOT_WAIT{200};
constexpr milliseconds OTHER_WAIT{400};

// Short enough to catch every pass of the smallest mixing buffer.
constexpr std::chrono::duration<double> SHORTEST_SLEEP = milliseconds(1);

UChar32 sign_of(std::string_view sign) {
    UChar32 c;
    int32_t i = 0;
    U8_NEXT(sign.data(), i, static_cast<int32_t>(sign.size()), c);
    return c;
}

int64_t frames_in(milliseconds span) { return span.count() * mixing_rate() / 1000; }

// Returns once the mixer has made `frame` frames. Each sleep is half of
// what is left at the nominal rate: a stream that runs fast (SDL's dummy
// and disk drivers do) is not overshot, and one that stalls is waited out
// without spinning.
void wait_for_frame(int64_t frame) {
    for (int64_t left; (left = frame - mixed_frames()) > 0;) {
        const std::chrono::duration<double> half(0.5 * static_cast<double>(left) /
                                                 static_cast<double>(mixing_rate()));
        std::this_thread::sleep_for(std::max(half, SHORTEST_SLEEP));
    }
}

// Starts a clip so that its first sound falls on frame `due`, or, when the
// program was held up past it, on the first frame still to be mixed.
// Returns the frame it falls on.
int64_t start_clip(std::vector<Mix_Chunk>& views, int64_t due) {
    const auto most_ahead = static_cast<int64_t>(views.size()) - 1;
    wait_for_frame(due - most_ahead);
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
    const auto started = std::chrono::steady_clock::now();
    // Beeps are placed by the mixed stream's own frame count, each at the
    // line's first frame plus its deadline, so every one begins on its frame
    // and nothing adds up over a long line. A start that comes too late (the
    // program held up, stopped and continued) moves the rest of the line
    // with it: no two beeps bunch together and the rhythm goes on.
    int64_t line_start = mixed_frames();
    milliseconds elapsed{0};
    const auto* text = converted_text.data();
    const auto length = static_cast<int64_t>(converted_text.size());
    for (int64_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(text, i, length, c);
        if (c == short_sign || c == long_sign) {
            const int64_t due = line_start + frames_in(elapsed);
            line_start += start_clip(c == short_sign ? short_beep_views : long_beep_views, due) - due;
        }
        elapsed += c == short_sign ? DOT_WAIT : OTHER_WAIT;
    }
    // The line is over when its waits have passed by the clock and its last
    // frame has been mixed, whichever comes later: a stream that stalled
    // has not sounded the line in full when the clock says so. Within one
    // pass the clock decides, as a stream that keeps its own pace (SDL's
    // dummy driver) ends its passes a little before or after it.
    std::this_thread::sleep_until(started + elapsed);
    wait_for_frame(line_start + frames_in(elapsed) - pass_frames());
}
