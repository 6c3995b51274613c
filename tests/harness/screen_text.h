// What a terminal shows after a program has written to it, as text. Wine's
// console does not pass a program's bytes through: it keeps a screen of its
// own and draws it on the terminal with escape sequences, moving the cursor
// over blanks and clearing lines, so its output is compared as the screen
// a person sees. libvterm plays the terminal.
#pragma once

#include <string>
#include <string_view>

// The rows of a `rows` by `columns` terminal after `output`, from the top
// down to the last row with text, each without its trailing blanks and
// ended by a line feed.
std::string screen_text(std::string_view output, int rows, int columns);
