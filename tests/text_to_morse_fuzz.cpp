// Feeds arbitrary bytes to the conversion and checks what must always hold:
// only signs, single blanks and markers come out; one entry per character of
// the lower-cased line; a marker exactly where the book has no code.
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "morse/morse_book.h"
#include "morse/text_to_morse.h"

namespace {

std::vector<std::string_view> split_on_blanks(std::string_view morse) {
    std::vector<std::string_view> entries;
    while (!morse.empty()) {
        const size_t blank = morse.find(' ');
        entries.push_back(morse.substr(0, blank));
        if (blank == std::string_view::npos) break;
        morse.remove_prefix(blank + 1);
        if (morse.empty()) entries.push_back({});  // a trailing blank
    }
    return entries;
}

std::string_view book_code(UChar32 c) {
    for (const auto& [key, code] : morse_book())
        if (static_cast<UChar32>(key) == c) return code;
    return {};
}

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::string morse = text_to_morse(line);

    // The lowered line, worked out here in one piece.
    icu::UnicodeString lowered = icu::UnicodeString::fromUTF8(
        icu::StringPiece(line.data(), static_cast<int32_t>(line.size())));
    lowered.toLower(icu::Locale::getRoot());

    const std::vector<std::string_view> entries = split_on_blanks(morse);
    check(entries.size() == static_cast<size_t>(lowered.countChar32()));
    size_t i = 0;
    for (int32_t at = 0; at < lowered.length(); ++i) {
        const UChar32 c = lowered.char32At(at);
        at += U16_LENGTH(c);
        const std::string_view code = book_code(c);
        const std::string_view entry = entries[i];
        check(entry == (code.empty() ? UNKNOWN_MARKER : code));
        // Each entry is nothing but signs, or the marker alone.
        if (entry != UNKNOWN_MARKER) {
            std::string_view rest = entry;
            check(!rest.empty());
            while (!rest.empty()) {
                if (rest.starts_with(SHORT_SIGN)) rest.remove_prefix(SHORT_SIGN.size());
                else if (rest.starts_with(LONG_SIGN)) rest.remove_prefix(LONG_SIGN.size());
                else if (rest.starts_with(SPACE_SIGN)) rest.remove_prefix(SPACE_SIGN.size());
                else check(false);
            }
        }
    }
    return 0;
}
