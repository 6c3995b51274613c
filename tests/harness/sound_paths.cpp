/*
 * Keeps one table that pairs each way to a sound server with the function that starts it and SDL's
 * driver name, and looks entries up by name.
 */
#include "sound_paths.h"

#include <stdexcept>

#include "pipewire_graph.h"
#include "pulse_server.h"

const std::vector<SoundPath>& sound_paths() {
    // Built once, on the first call, so the references that sound_path() returns stay valid until
    // the program exits.
    static const std::vector<SoundPath> paths = [] {
        const auto pulseaudio = [] { return std::unique_ptr<SoundServer>(new PulseServer); };
        const auto pipewire = [] { return std::unique_ptr<SoundServer>(new PipeWireGraph); };
        return std::vector<SoundPath>{
            {"pulseaudio", pulseaudio, "pulseaudio"},
            {"pipewire", pipewire, "pipewire"},
            {"pipewire_pulse", pipewire, "pulseaudio"},
            {"alsa_pulse", pulseaudio, "alsa"},
        };
    }();
    return paths;
}

const SoundPath& sound_path(std::string_view name) {
    for (const SoundPath& path : sound_paths())
        if (path.name == name) return path;
    throw std::invalid_argument("no sound path named " + std::string(name));
}
