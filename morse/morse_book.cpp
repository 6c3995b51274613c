#include "morse/morse_book.h"

namespace {

// International Morse Code (ITU-R M.1677-1), letters and figures, plus the
// blank as a word gap. Upper case is reached only by lower-casing the line.
// Keys must be ASCII (said at compile time below otherwise).
constexpr auto BOOK = std::to_array<BookEntry>({
    {U'a', "•-"},    {U'b', "-•••"},  {U'c', "-•-•"},  {U'd', "-••"},
    {U'e', "•"},     {U'f', "••-•"},  {U'g', "--•"},   {U'h', "••••"},
    {U'i', "••"},    {U'j', "•---"},  {U'k', "-•-"},   {U'l', "•-••"},
    {U'm', "--"},    {U'n', "-•"},    {U'o', "---"},   {U'p', "•--•"},
    {U'q', "--•-"},  {U'r', "•-•"},   {U's', "•••"},   {U't', "-"},
    {U'u', "••-"},   {U'v', "•••-"},  {U'w', "•--"},   {U'x', "-••-"},
    {U'y', "-•--"},  {U'z', "--••"},
    {U'0', "-----"}, {U'1', "•----"}, {U'2', "••---"}, {U'3', "•••--"},
    {U'4', "••••-"}, {U'5', "•••••"}, {U'6', "-••••"}, {U'7', "--•••"},
    {U'8', "---••"}, {U'9', "----•"},
    {U' ', SPACE_SIGN},
});

constexpr bool keys_are_ascii() {
    for (const auto& entry : BOOK)
        if (entry.first >= ASCII_KEYS) return false;
    return true;
}
static_assert(keys_are_ascii(),
              "morse_book: every key must be an ASCII character; the conversion looks codes up "
              "in a table of ASCII_KEYS entries (widen CODE_OF_ASCII in morse_book.h to take others)");

}  // namespace

std::span<const BookEntry> morse_book() { return BOOK; }

constinit const std::array<std::string_view, ASCII_KEYS> CODE_OF_ASCII = [] {
    std::array<std::string_view, ASCII_KEYS> codes{};
    for (const auto& [key, code] : BOOK) codes[key] = code;
    return codes;
}();

constinit const std::string_view BOOK_IN_WORDS = "the letters a to z, the digits 0 to 9 and the blank";
