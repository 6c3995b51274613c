// Conversion of one typed line into Morse text.
#pragma once

#include <string>
#include <string_view>

// Marks a character the code book lacks. No code holds an E or an R, so the
// marker appears in Morse text exactly when the line has such a character.
inline constexpr std::string_view UNKNOWN_MARKER = "ERR";

// Takes a line in UTF-8 (without its terminator) and returns its Morse text in
// UTF-8: one code, or the marker, per character of the lower-cased line,
// joined by single blanks. Bytes that are not valid UTF-8 count as characters
// outside the book.
std::string text_to_morse(std::string_view text);
