#include <SDL_mixer.h>
#include <unicode/utf8.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "morse/morse_book.h"
#include "sound/beeps.h"
#include "sound/clips.h"

namespace {

// The dot clip lasts one unit (0.1 s) and the dash three, so a dot and its
// gap fill the 0.2 s that follows it.
constexpr std::chrono::milliseconds DOT_WAIT{200};
constexpr std::chrono::milliseconds OTHER_WAIT{400};

UChar32 sign_of(std::string_view sign) {
    UChar32 c;
    int32_t i = 0;
    U8_NEXT(sign.data(), i, static_cast<int32_t>(sign.size()), c);
    return c;
}

}  // namespace

void play_morse(std::string_view converted_text) {
    static const UChar32 short_sign = sign_of(SHORT_SIGN);
    static const UChar32 long_sign = sign_of(LONG_SIGN);
    // Every wait ends at a deadline counted from the start of the line, so
    // late wake-ups do not add up over a long line.
    auto deadline = std::chrono::steady_clock::now();
    const auto* text = converted_text.data();
    const auto length = static_cast<int64_t>(converted_text.size());
    for (int64_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(text, i, length, c);
        // A clip that cannot start is passed over; the rhythm goes on.
        if (c == short_sign) Mix_PlayChannel(-1, short_beep, 0);
        if (c == long_sign) Mix_PlayChannel(-1, long_beep, 0);
        deadline += c == short_sign ? DOT_WAIT : OTHER_WAIT;
        std::this_thread::sleep_until(deadline);
    }
}
