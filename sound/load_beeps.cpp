#include "sound/load_beeps.h"

#include <SDL_mixer.h>

#include "sound/audio_output.h"
#include "sound/load_clip.h"
#include "sound/padded_clips.h"
#include "util/chatter.h"

namespace {

constexpr char SHORT_BEEP_PATH[] = "assets/fx/short_beep.mp3";
constexpr char LONG_BEEP_PATH[] = "assets/fx/long_beep.mp3";

}  // namespace

void load_beeps() {
    // While audio starts and the clips load, what the libraries write to
    // standard error on their own is caught, for a failure to tell.
    catch_chatter();
    open_audio_output();
    // Held for the whole run, like the padded copies played from them.
    static const Mix_Chunk* const short_beep = load_clip(SHORT_BEEP_PATH);
    static const Mix_Chunk* const long_beep = load_clip(LONG_BEEP_PATH);
    pad_clips(*short_beep, *long_beep);
    // A good start says nothing, whatever the libraries had to say, and
    // nothing they say later reaches the console either.
    silence_chatter();
}
