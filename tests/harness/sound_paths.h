// The ways from a program to a sound server that a Linux desktop gives it,
// each as a private server of the tests' own and SDL's driver for it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sound_server.h"

struct SoundPath {
    std::string name;  // for reports and benchmark names
    std::function<std::unique_ptr<SoundServer>()> start_server;
    std::string sdl_driver;  // SDL_AUDIODRIVER
};

// "pulseaudio": a PulseAudio daemon. "pipewire": a PipeWire graph through
// SDL's PipeWire driver. "pipewire_pulse": the same graph through SDL's
// PulseAudio driver and PipeWire's PulseAudio protocol. "alsa_pulse": SDL's
// ALSA driver into ALSA's PulseAudio plugin (libasound2-plugins), to a
// PulseAudio daemon.
const std::vector<SoundPath>& sound_paths();

// The one of them named `name`; std::invalid_argument for any other name.
const SoundPath& sound_path(std::string_view name);
