#include "sound/decoding_limit.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "util/fail.h"

namespace {

// The decoder takes its pieces in blocks no larger than this: far above the
// mixer's buffer, which sets their size, and far below any whole clip of note.
constexpr std::size_t SMALL_BLOCK_BYTES = std::size_t{1} << 16;

SDL_malloc_func plain_malloc;
SDL_calloc_func plain_calloc;
SDL_realloc_func plain_realloc;
SDL_free_func plain_free;

// Only the thread that decodes is counted: the audio thread runs meanwhile.
thread_local bool limited = false;
thread_local std::size_t pieces_taken = 0;
thread_local bool refused = false;
thread_local bool ran_out = false;
std::size_t most_pieces = 0;
std::size_t most_block = 0;

// Whether `size` more bytes may be had.
bool may_take(std::size_t size) {
    if (!limited) return true;
    if (!refused) {
        if (size <= SMALL_BLOCK_BYTES) {
            pieces_taken += size;
            refused = pieces_taken > most_pieces;
        } else {
            refused = size > most_block;
        }
    }
    return !refused;
}

// What the system gave for an allocation the limit let through.
void* given(void* memory) {
    if (memory == nullptr && limited) ran_out = true;
    return memory;
}

void* SDLCALL limited_malloc(size_t size) { return may_take(size) ? given(plain_malloc(size)) : nullptr; }

void* SDLCALL limited_calloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return may_take(count * size) ? given(plain_calloc(count, size)) : nullptr;
}

void* SDLCALL limited_realloc(void* memory, size_t size) {
    return may_take(size) ? given(plain_realloc(memory, size)) : nullptr;
}

void SDLCALL limited_free(void* memory) { plain_free(memory); }

}  // namespace

void limit_decoding(std::size_t most_piece_bytes, std::size_t most_block_bytes) {
    // The plain functions stay underneath, so a block taken before the limit
    // may be freed under it and the other way round.
    if (plain_malloc == nullptr) {
        SDL_GetMemoryFunctions(&plain_malloc, &plain_calloc, &plain_realloc, &plain_free);
        SDL_SetMemoryFunctions(limited_malloc, limited_calloc, limited_realloc, limited_free);
    }
    most_pieces = most_piece_bytes;
    most_block = most_block_bytes;
    pieces_taken = 0;
    refused = false;
    ran_out = false;
    limited = true;
}

bool lift_decoding_limit() {
    limited = false;
    if (ran_out) fail("out of memory");
    return refused;
}
