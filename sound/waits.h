// How long each sign of Morse text takes, counted from the start of its
// beep to the start of the next sign. The dot clip lasts one unit (0.1 s)
// and the dash three, so a dot and its gap fill the 0.2 s after it.
#pragma once

#include <chrono>

inline constexpr std::chrono::milliseconds DOT_WAIT{200};
// After a dash, the blank between two codes and the word gap alike.
inline constexpr std::chrono::milliseconds OTHER_WAIT{400};
