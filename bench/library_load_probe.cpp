// Linked against the same libraries as the program and ends at once, so that
// timing its launch tells how much of start-up is the dynamic loader mapping
// and relocating them before main runs. The calls below are never made; they
// only keep every library a dependency whatever the linker's defaults.
#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

#include "morse/text_to_morse.h"

int main(int argc, char**) {
    if (argc > 1000) {
        SDL_Init(SDL_INIT_AUDIO);
        Mix_Linked_Version();
        return static_cast<int>(text_to_morse(std::string(1, 'e')).size());
    }
    return 0;
}
