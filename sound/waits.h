// How long each sign of Morse text takes, counted from the start of its
// beep to the start of the next sign, and how long a stalled stream may hold
// a line up. The dot clip lasts one unit, half of DOT_WAIT, and the dash
// three, so a dot and its gap fill the DOT_WAIT after it. CMake reads the
// figures for the manual page, in milliseconds as they are written here.
#pragma once

#include <chrono>

inline constexpr std::chrono::milliseconds DOT_WAIT{200};
// After a dash, the blank between two codes and the word gap alike.
inline constexpr std::chrono::milliseconds OTHER_WAIT{400};

// How long the stream may make no progress at all before the program stops
// waiting for it. A sound server that was killed or frozen never moves it
// again; a busy one that only falls behind moves it well within this.
inline constexpr std::chrono::milliseconds STALL_LIMIT{2000};
