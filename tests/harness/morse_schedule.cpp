#include "morse_schedule.h"

#include "dialogue_texts.h"
#include "morse/signs.h"

Schedule schedule(std::string_view morse) {
    Schedule s;
    for (size_t i = 0; i < morse.size(); ++s.signs) {
        if (morse.substr(i).starts_with(SHORT_SIGN)) {
            s.onset_ms.push_back(s.length_ms);
            s.is_long.push_back(false);
            s.length_ms += WAIT_AFTER_DOT.count();
            i += SHORT_SIGN.size();
            continue;
        }
        if (morse.substr(i).starts_with(LONG_SIGN)) {
            s.onset_ms.push_back(s.length_ms);
            s.is_long.push_back(true);
        }
        s.length_ms += WAIT_AFTER_OTHERS.count();
        // One sign, however many bytes its UTF-8 takes.
        do ++i;
        while (i < morse.size() && (static_cast<unsigned char>(morse[i]) & 0xC0) == 0x80);
    }
    return s;
}

std::string_view shown_morse(std::string_view output, size_t from) {
    const size_t heading = output.find(HEADING, from);
    if (heading == std::string_view::npos) return {};
    const size_t start = heading + HEADING.size();
    // The line ends at its LF, or at the CR of a Windows build's CR LF.
    const size_t end = output.find_first_of("\r\n", start);
    return output.substr(start, end == std::string_view::npos ? end : end - start);
}
