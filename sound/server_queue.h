// How much sound waits queued at the sound server for the program's stream.
#pragma once

// Asks the sound server that SDL's audio driver reaches to keep enough of
// the stream queued that the beeps play on whole through a stall of the
// machine, while a line's first beep still sounds soon after its rule. It
// goes through the mixing buffer and the settings that the server's client
// library reads when a stream opens; a setting the user has made wins.
// Returns the mixing buffer, in frames, for that driver in place of
// `frames`. Call once audio has started and before the output opens.
int ask_for_server_queue(int frames);
