// How soon a line's first beep sounds after the program shows its rule,
// measured at the sink of a private sound server.
#pragma once

#include <string>

#include "process.h"
#include "sound_server.h"

namespace harness {

struct FirstBeep {
    double delay = 0;     // seconds from the rule at the console to the sink mixing the beep
    std::string trouble;  // what went wrong, if anything did
};

// Types "e" into `session`, which plays into the sink that `recording`
// records, and times its one beep. The sink's position at the moment the
// rule shows comes from watching the recording grow every millisecond for
// a second before typing: the moments just after it grows tell which sample
// the sink mixes when (recorders hand over 20-50 ms at a time, so most
// moments lag). `rule` and `prompt` are as the build under test writes them.
FirstBeep time_first_beep(const Recording& recording, Child& session, const std::string& rule,
                          const std::string& prompt);

}  // namespace harness
