#include "morse/text_to_morse.h"

#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

#include "morse/morse_book.h"

namespace {

// Every key in the book is ASCII, so a table indexed by code point finds a
// code in one step; an empty entry means "not in the book".
constexpr bool keys_are_ascii() {
    for (const auto& entry : morse_book)
        if (entry.first >= 128) return false;
    return true;
}
static_assert(keys_are_ascii(),
              "morse_book: every key must be an ASCII character; the conversion looks codes up "
              "in a table of 128 entries (widen ascii_codes in text_to_morse.cpp to take others)");

constexpr std::array<std::string_view, 128> ascii_codes = [] {
    std::array<std::string_view, 128> codes{};
    for (const auto& [key, code] : morse_book)
        if (key < codes.size()) codes[key] = code;
    return codes;
}();

std::string_view code_for(UChar32 c) {
    if (c >= 0 && c < 128 && !ascii_codes[c].empty()) return ascii_codes[c];
    return UNKNOWN_MARKER;
}

// Piece borders (PIECE_BYTES) never split a UTF-8 sequence, and no
// lower-casing that changes what the book finds depends on a neighbour, so
// the pieces give the same text as the whole.

// ICU reports memory that ran out by a bogus string, not by throwing; a
// piece must not vanish from the line for it. Done as operator new does.
void on_failed_allocation() {
    if (const std::new_handler handler = std::get_new_handler()) handler();
    throw std::bad_alloc();
}

}  // namespace

std::string text_to_morse(std::string_view text) {
    // Room for a typical line's Morse text from the start (a marker and its
    // blank take four bytes, most codes more), so that a long line does not
    // copy its output over and over as it grows.
    std::string morse;
    morse.reserve(text.size() * 4);
    const icu::Locale& root = icu::Locale::getRoot();  // locale-free mapping
    size_t done = 0;
    while (done < text.size()) {
        const auto* piece_bytes = reinterpret_cast<const uint8_t*>(text.data() + done);
        int32_t length = static_cast<int32_t>(
            std::min<size_t>(text.size() - done, PIECE_BYTES));
        if (done + length < text.size()) {
            U8_TRUNCATE_IF_INCOMPLETE(piece_bytes, 0, length);
        }
        // fromUTF8 turns each ill-formed sequence into U+FFFD, which the
        // book lacks: a bad byte is refused, never dropped.
        icu::UnicodeString piece = icu::UnicodeString::fromUTF8(
            icu::StringPiece(text.data() + done, length));
        piece.toLower(root);
        if (piece.isBogus()) on_failed_allocation();
        const UChar* units = piece.getBuffer();
        const int32_t count = piece.length();
        for (int32_t i = 0; i < count;) {
            UChar32 c;
            U16_NEXT(units, i, count, c);
            if (!morse.empty()) morse += ' ';
            morse += code_for(c);
        }
        done += length;
    }
    return morse;
}
