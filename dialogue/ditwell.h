// The prompt loop: the whole life of the program.
#pragma once

// Clears the console, starts the sound, then asks for lines over and over,
// showing and playing each one the code book covers and refusing the rest.
// Never returns: the program ends at the end of input, on Ctrl+C, or when the
// sound cannot start.
[[noreturn]] void ditwell();
