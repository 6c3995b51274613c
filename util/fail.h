// How the program ends when it cannot go on.
#pragma once

#include <string_view>

// Writes "ditwell: <what>" as one line on standard error and ends the
// program with a non-zero status.
[[noreturn]] void fail(std::string_view what);
