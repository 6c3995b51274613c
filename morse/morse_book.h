// The code book that maps each accepted character to its code. The book
// itself is in morse_book.cpp, so that a changed or added code recompiles
// that one file.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "morse/signs.h"

using BookEntry = std::pair<char32_t, std::string_view>;

// Every entry of the book, in its order.
std::span<const BookEntry> morse_book();

// Every key of the book is ASCII, so the conversion finds a code in one
// step: the code of each ASCII character, empty for one the book lacks.
inline constexpr std::size_t ASCII_KEYS = 128;
extern const std::array<std::string_view, ASCII_KEYS> CODE_OF_ASCII;

// What the book holds, in words, for the documents (CMake reads its line in
// morse_book.cpp): ranges ("the letters a to z"), single characters with the
// character in brackets ("the full stop (.)"), and the blank; a test reads
// them back.
extern const std::string_view BOOK_IN_WORDS;
