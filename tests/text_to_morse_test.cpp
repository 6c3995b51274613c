#include "morse/text_to_morse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "dialogue/texts.h"
#include "morse/morse_book.h"

namespace {

struct Case {
    const char* name;
    std::string typed;
    std::string morse;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Conversion : public testing::TestWithParam<Case> {};

TEST_P(Conversion, GivesTheMorseText) {
    EXPECT_EQ(text_to_morse(GetParam().typed), GetParam().morse);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Conversion,
    testing::Values(
        Case{"empty", "", ""},
        Case{"upper_case", "SOS", "••• --- •••"},
        Case{"lower_case", "sos", "••• --- •••"},
        Case{"mixed_case", "Hi", "•••• ••"},
        Case{"word_gap", "a b", "•- ╱ -•••"},
        Case{"two_blanks_kept_apart", "a  b", "•- ╱ ╱ -•••"},
        Case{"one_blank", " ", "╱"},
        Case{"leading_blank_kept", " a", "╱ •-"},
        Case{"trailing_blank_kept", "a ", "•- ╱"},
        Case{"digit", "0", "-----"},
        Case{"letter_and_digit", "a1", "•- •----"},
        Case{"punctuation", "a!", "•- ERR"},
        Case{"tab", "\t", "ERR"},
        Case{"carriage_return", "a\r", "•- ERR"},
        Case{"accented_letter", "é", "ERR"},
        Case{"letter_and_combining_accent", "e\xCC\x81", "• ERR"},
        Case{"kelvin_sign_lowers_to_k", "\u212A", "-•-"},
        Case{"capital_i_with_dot_grows", "\u0130", "•• ERR"},
        Case{"turkish_dotless_i", "\u0131", "ERR"},
        Case{"fullwidth_letter", "\uFF21", "ERR"},
        Case{"every_unknown_marked", "a!b?c", "•- ERR -••• ERR -•-•"},
        Case{"astral_character", "\U0001F600x", "ERR -••-"},
        Case{"nul", std::string("a\0b", 3), "•- ERR -•••"},
        Case{"lone_continuation_byte", "a\x80" "b", "•- ERR -•••"},
        Case{"truncated_sequence", "a\xE2\x80", "•- ERR"},
        Case{"invalid_lead_bytes", "\xFF\xFE", "ERR ERR"},
        Case{"overlong_encoding_of_a", "\xC1\xA1", "ERR ERR"},
        Case{"surrogate_encoded", "\xED\xA0\x80", "ERR ERR ERR"},
        Case{"the_signs_themselves", "\u2022-\u2571", "ERR ERR ERR"},
        Case{"quit_is_text", "quit", "--•- ••- •• -"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The letters and figures of ITU-R M.1677-1, written with '.' and '-'.
const std::pair<char, const char*> ITU_TABLE[] = {
    {'a', ".-"},    {'b', "-..."},  {'c', "-.-."},  {'d', "-.."},   {'e', "."},
    {'f', "..-."},  {'g', "--."},   {'h', "...."},  {'i', ".."},    {'j', ".---"},
    {'k', "-.-"},   {'l', ".-.."},  {'m', "--"},    {'n', "-."},    {'o', "---"},
    {'p', ".--."},  {'q', "--.-"},  {'r', ".-."},   {'s', "..."},   {'t', "-"},
    {'u', "..-"},   {'v', "...-"},  {'w', ".--"},   {'x', "-..-"},  {'y', "-.--"},
    {'z', "--.."},  {'0', "-----"}, {'1', ".----"}, {'2', "..---"}, {'3', "...--"},
    {'4', "....-"}, {'5', "....."}, {'6', "-...."}, {'7', "--..."}, {'8', "---.."},
    {'9', "----."},
};

std::string in_signs(const char* dots_and_dashes) {
    std::string code;
    for (const char* p = dots_and_dashes; *p; ++p) code += *p == '.' ? SHORT_SIGN : LONG_SIGN;
    return code;
}

TEST(CodeBook, MatchesTheItuTableInBothCases) {
    for (const auto& [character, code] : ITU_TABLE) {
        const std::string lower(1, character);
        const std::string upper(1, static_cast<char>(std::toupper(character)));
        EXPECT_EQ(text_to_morse(lower), in_signs(code)) << character;
        EXPECT_EQ(text_to_morse(upper), in_signs(code)) << character;
    }
}

// Every key of the book is in the ITU table with the same code: a key
// added to the book is checked against the standard, not merely followed.
TEST(CodeBook, EveryKeyIsInTheItuTable) {
    for (const auto& entry : morse_book()) {
        const char32_t key = entry.first;
        if (key == U' ') continue;  // the word gap, which the table leaves unsaid
        const auto* row = std::find_if(std::begin(ITU_TABLE), std::end(ITU_TABLE),
                                       [key](const auto& itu) { return char32_t(itu.first) == key; });
        ASSERT_NE(row, std::end(ITU_TABLE)) << "the book's key " << uint32_t(key) << " is not in the ITU table";
        EXPECT_EQ(entry.second, in_signs(row->second)) << row->first;
    }
}

// Of the ASCII characters, the book takes the ITU table's, in either case,
// and the blank, and refuses every other.
TEST(CodeBook, HoldsNothingButTheItuTableAndTheBlank) {
    for (int c = 0; c < 128; ++c) {
        const bool in_book = c == ' ' || std::any_of(std::begin(ITU_TABLE), std::end(ITU_TABLE), [c](const auto& row) {
                                 return row.first == std::tolower(c);
                             });
        const std::string morse = text_to_morse(std::string(1, static_cast<char>(c)));
        EXPECT_EQ(morse.find(UNKNOWN_MARKER) == std::string::npos, in_book) << c;
    }
}

// The prompt's brackets ("[a-z0-9]") and the documents' words ("the
// letters a to z, the digits 0 to 9 and the blank") name the book's keys:
// a character added to the book without them fails here.
std::set<char32_t> in_brackets(std::string_view prompt) {
    const std::string_view ranges = prompt.substr(prompt.find('[') + 1, prompt.find(']') - prompt.find('[') - 1);
    std::set<char32_t> keys = {U' '};  // the blank, which the prompt leaves unsaid
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (i + 2 < ranges.size() && ranges[i + 1] == '-') {
            for (char c = ranges[i]; c <= ranges[i + 2]; ++c) keys.insert(static_cast<char32_t>(c));
            i += 2;
        } else {
            keys.insert(static_cast<char32_t>(ranges[i]));
        }
    }
    return keys;
}

// The words name ranges ("the letters a to z"), single characters in
// brackets ("the full stop (.)") and the blank.
std::set<char32_t> in_words(std::string_view words) {
    std::set<char32_t> keys;
    const std::regex range(" (.) to (.)");
    const std::regex single("\\((.)\\)");
    const std::string text(words);
    for (std::sregex_iterator m(text.begin(), text.end(), range), end; m != end; ++m)
        for (char c = (*m)[1].str()[0]; c <= (*m)[2].str()[0]; ++c) keys.insert(static_cast<char32_t>(c));
    for (std::sregex_iterator m(text.begin(), text.end(), single), end; m != end; ++m)
        keys.insert(static_cast<char32_t>((*m)[1].str()[0]));
    if (words.ends_with("and the blank")) keys.insert(U' ');
    return keys;
}

TEST(CodeBook, PromptAndWordsNameItsKeys) {
    std::set<char32_t> keys;
    for (const auto& entry : morse_book()) keys.insert(entry.first);
    EXPECT_EQ(keys.size(), morse_book().size()) << "a key is in the book twice";
    EXPECT_EQ(in_brackets(texts::PROMPT), keys) << texts::PROMPT;
    EXPECT_EQ(in_words(BOOK_IN_WORDS), keys) << BOOK_IN_WORDS;
}

// Long lines are converted in pieces; a character cut by a piece border
// must come out as if the line were whole.
TEST(LongLine, CharactersAcrossPieceBordersSurvive) {
    for (size_t shift = 0; shift < 4; ++shift) {
        std::string line(65536 - shift, 'e');
        line += "\u212A\u2022\u0130";  // three, two and two bytes
        line += "\xE2\x80";            // ends in a cut-off sequence
        std::string expected;
        for (size_t i = 0; i < 65536 - shift; ++i) expected += i ? " •" : "•";
        expected += " -•- ERR •• ERR ERR";
        EXPECT_EQ(text_to_morse(line), expected) << shift;
    }
}

TEST(LongLine, MegabyteOfTextConverts) {
    const std::string line(1 << 20, 't');
    const std::string morse = text_to_morse(line);
    ASSERT_EQ(morse.size(), 2 * line.size() - 1);
    EXPECT_EQ(morse.find_first_not_of("- "), std::string::npos);
}

}  // namespace
