// A bound on the sound that decoding one clip may produce, however the file
// describes itself. SDL2_mixer decodes a clip in pieces of the mixer's
// buffer, each taken with SDL_malloc; counting what the decoding thread takes
// that way, and refusing it past the bound, stops the decoding there.
#pragma once

#include <cstddef>

// From now until lift_decoding_limit, on this thread: SDL allocations of up
// to a piece's size add up, and once they pass `most_piece_bytes` this and
// every later allocation fails; a single larger one (the clip's buffer, or a
// conversion's) fails if it is over `most_block_bytes`.
void limit_decoding(std::size_t most_piece_bytes, std::size_t most_block_bytes);

// Ends the limit; true when it refused an allocation. Ends the program with
// "out of memory" when the system refused one (a memory limit, say): the
// decoders go on with what they have, or give up with a reason of their
// own, and a clip cut short or called too long would be untrue.
bool lift_decoding_limit();
