// Ctrl+C ends the program at once, at the prompt or during playback.
#pragma once

// Installs the handler; the program then ends with status 130 and the
// diagnostic "ditwell: interrupted" on the first Ctrl+C. A SIGINT that was
// ignored when the program started (run in the background by a script)
// stays ignored.
void end_on_interrupt();
