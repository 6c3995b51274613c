// The signs Morse text is written in.
#pragma once

#include <string_view>

// A dot is a bullet (not a full stop), a dash the plain hyphen-minus, and the
// gap between words a box-drawing diagonal (not the ASCII slash).
inline constexpr std::string_view SHORT_SIGN = "\u2022";
inline constexpr std::string_view LONG_SIGN = "-";
inline constexpr std::string_view SPACE_SIGN = "\u2571";
