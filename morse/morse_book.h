// The signs Morse text is written in and the code book that maps each
// accepted character to its code.
#pragma once

#include <array>
#include <string_view>
#include <utility>

// A dot is a bullet (not a full stop), a dash the plain hyphen-minus, and the
// gap between words a box-drawing diagonal (not the ASCII slash).
inline constexpr std::string_view SHORT_SIGN = "\u2022";
inline constexpr std::string_view LONG_SIGN = "-";
inline constexpr std::string_view SPACE_SIGN = "\u2571";

// International Morse Code (ITU-R M.1677-1), letters and figures, plus the
// blank as a word gap. Upper case is reached only by lower-casing the line.
// Keys must be ASCII (the conversion says so at compile time otherwise).
inline constexpr auto morse_book = std::to_array<std::pair<char32_t, std::string_view>>({
    {U'a', "•-"},    {U'b', "-•••"},  {U'c', "-•-•"},  {U'd', "-••"},
    {U'e', "•"},     {U'f', "••-•"},  {U'g', "--•"},   {U'h', "••••"},
    {U'i', "••"},    {U'j', "•---"},  {U'k', "-•-"},   {U'l', "•-••"},
    {U'm', "--"},    {U'n', "-•"},    {U'o', "---"},   {U'p', "•--•"},
    {U'q', "--•-"},  {U'r', "•-•"},   {U's', "•••"},   {U't', "-"},
    {U'u', "••-"},   {U'v', "•••-"},  {U'w', "•--"},   {U'x', "-••-"},
    {U'y', "-•--"},  {U'z', "--••"},
    {U'0', "-----"}, {U'1', "•----"}, {U'2', "••---"}, {U'3', "•••--"},
    {U'4', "••••-"}, {U'5', "•••••"}, {U'6', "-••••"}, {U'7', "--•••"},
    {U'8', "---••"}, {U'9', "----•"},
    {U' ', SPACE_SIGN},
});

// What the book holds, in words, for the documents (CMake reads this line):
// ranges ("the letters a to z"), single characters with the character in
// brackets ("the full stop (.)"), and the blank; a test reads them back.
inline constexpr std::string_view BOOK_IN_WORDS = "the letters a to z, the digits 0 to 9 and the blank";
