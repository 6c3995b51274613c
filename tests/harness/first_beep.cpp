/*
 * Measures the delay by putting both events on one scale, the recording's sample count. Watching
 * the recording first ties that count to the steady clock, which turns the moment the rule appears
 * into a sample position; the beep's position is then found in the recorded sound.
 */
#include "first_beep.h"

#include <algorithm>
#include <limits>
#include <span>
#include <thread>
#include <vector>

#include "tone_onsets.h"

namespace harness {

namespace {

using namespace std::chrono_literals;

// Seconds on the steady clock, as a number.
double now_seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

}  // namespace

FirstBeep time_first_beep(const Recording& recording, Child& session, const std::string& rule,
                          const std::string& prompt) {
    constexpr int RATE = SoundServer::RATE;
    // The sink's position against the clock: the most it has ever been
    // ahead of a steady RATE since a fixed moment.
    double lead = -std::numeric_limits<double>::infinity();
    const auto watch_until = Clock::now() + 1s;
    while (Clock::now() < watch_until) {
        // The maximum drops late readings. Were RATE 1000, 5000 samples at 4.90 s give a lead of
        // 100, and the same 5000 at 4.92 s only 80.
        lead = std::max(lead, static_cast<double>(recording.samples()) - RATE * now_seconds());
        std::this_thread::sleep_for(1ms);
    }
    const size_t typed_at = recording.samples();
    // Output before this point may already hold a rule, which must not be taken for the answer's.
    const size_t seen = session.out.size();
    write_all(session, "e\n", Clock::now() + 20s);
    if (read_until(session, rule, seen, Clock::now() + 20s) != Awaited::seen)
        return {0, "no Morse code shown: " + session.err};
    const double rule_at = lead + RATE * now_seconds();
    if (read_until(session, prompt, session.out.find(rule, seen), Clock::now() + 20s) != Awaited::seen)
        return {0, "no prompt after the line: " + session.err};
    recording.record_more(500ms);
    const std::vector<int16_t> samples = recording.contents();
    const auto after = std::span(samples).subspan(typed_at);
    const std::vector<Tone> tones = find_tones(after, RATE);
    // This also guards the index below against an empty list.
    if (tones.size() != 1) return {0, "found " + std::to_string(tones.size()) + " beeps for \"e\""};
    // Onsets count from the start of the slice, so typed_at brings them back to the whole
    // recording.
    const double onset = static_cast<double>(typed_at) + first_sample_onsets(after, RATE, tones)[0] * RATE;
    return {(onset - rule_at) / RATE, {}};
}

}  // namespace harness
