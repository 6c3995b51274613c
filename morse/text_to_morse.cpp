#include "morse/text_to_morse.h"

#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "morse/morse_book.h"

namespace {

// One step per character: the book's keys are all ASCII.
std::string_view code_for(UChar32 c) {
    if (c >= 0 && static_cast<size_t>(c) < ASCII_KEYS && !CODE_OF_ASCII[c].empty()) return CODE_OF_ASCII[c];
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
