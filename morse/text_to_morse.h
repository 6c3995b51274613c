// Conversion of one typed line into Morse text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Marks a character the code book lacks. No code holds an E or an R, so the
// marker appears in Morse text exactly when the line has such a character.
inline constexpr std::string_view UNKNOWN_MARKER = "ERR";

// A line is lowered this many bytes at a time, so that a huge line needs
// neither a UTF-16 copy of itself nor fits ICU's 32-bit lengths. The
// console hands lines out in pieces of the same size.
inline constexpr std::size_t PIECE_BYTES = 1 << 16;

// Takes a line in UTF-8 (without its terminator) and returns its Morse text in
// UTF-8: one code, or the marker, per character of the lower-cased line,
// joined by single blanks. Bytes that are not valid UTF-8 count as characters
// outside the book.
std::string text_to_morse(std::string_view text);
