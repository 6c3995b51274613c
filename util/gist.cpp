/*
 * Narrows the text to one line, then splits its words around the source position and joins both
 * sides again.
 */
#include "util/gist.h"

#include <algorithm>

std::string gist_of(std::string_view text) {
    // For blank or empty text the search gives npos; the clamp keeps remove_prefix within bounds
    // and the result is empty.
    text.remove_prefix(std::min(text.find_first_not_of(" \r\n"), text.size()));
    text = text.substr(0, text.find_first_of("\r\n"));
    std::string before, after;
    bool located = false;
    while (!text.empty()) {
        const size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        // After the last word, npos + 1 would wrap to 0 and the loop would never end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (word.empty()) continue;
        if (word.find(".c:") != std::string_view::npos) {
            located = true;
            continue;
        }
        std::string& into = located ? after : before;
        if (!into.empty()) into += ' ';
        into += word;
    }
    if (before.empty() || after.empty()) return before + after;
    return before + ": " + after;
}
