// The documents a user reads say what the program does: the manual page and
// the READMEs that CMake writes from the sources, and the README, which is
// written by hand. Each is read for the texts, the book and the waits, and
// a stale or hand-typed figure fails here. The figures expected are the
// tests' own (dialogue_texts.h, morse_schedule.h).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "morse/morse_book.h"
#include "morse_schedule.h"
#include "paths.h"

// The READMEs of the tarball and the zip, as CMake wrote them in this tree
// (its generated documents_test_paths.cpp).
namespace documents {
extern const char* const linux_readme;
extern const char* const windows_readme;
}  // namespace documents

namespace {

const char* const MANUAL_PAGE = harness::paths::manual_page;
const char* const README = harness::paths::readme;
const char* const LINUX_README = documents::linux_readme;
const char* const WINDOWS_README = documents::windows_readme;

// The document's text with every run of blanks and line breaks made one
// blank, so that a paragraph filled anew reads the same.
std::string read_words(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream whole;
    whole << file.rdbuf();
    std::string words;
    for (const char c : whole.str()) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank) words += c;
        else if (!words.empty() && words.back() != ' ') words += ' ';
    }
    return words;
}

// A duration as the documents write it, in seconds and no more digits than
// it needs: 200 ms is "0.2", 250 ms "0.25", 2000 ms "2".
std::string seconds(std::chrono::milliseconds wait) {
    std::string text = std::to_string(wait.count() / 1000);
    const long long rest = wait.count() % 1000;
    if (rest == 0) return text;
    std::string fraction = std::to_string(1000 + rest).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    return text + "." + fraction;
}

// What a manual page writes for a text: a hyphen-minus as \-.
std::string roff(std::string text) {
    for (size_t at = 0; (at = text.find('-', at)) != std::string::npos; at += 2) text.insert(at, "\\");
    return text;
}

std::string without_line_break(const std::string& text) { return text.substr(0, text.find('\n')); }

struct Mention {
    const char* document;  // a path
    std::string says;      // found in its words
};

void PrintTo(const Mention& m, std::ostream* os) { *os << m.document << ": \"" << m.says << '"'; }

class Documents : public testing::TestWithParam<Mention> {};

TEST_P(Documents, SayWhatTheProgramDoes) {
    const std::string words = read_words(GetParam().document);
    ASSERT_FALSE(words.empty()) << GetParam().document << " is missing or empty";
    EXPECT_NE(words.find(GetParam().says), std::string::npos)
        << GetParam().document << " does not say \"" << GetParam().says << '"';
}

const std::string DOT = seconds(WAIT_AFTER_DOT), OTHERS = seconds(WAIT_AFTER_OTHERS),
                  STALL = seconds(STREAM_STALL_LIMIT);
const std::string BOOK(BOOK_IN_WORDS);

std::vector<Mention> mentions() {
    std::vector<Mention> all = {
        {MANUAL_PAGE, roff(PROMPT_LINE)},
        {MANUAL_PAGE, "The code book holds " + BOOK + ","},
        {MANUAL_PAGE, "A dot is followed by " + DOT + " seconds, anything else by " + OTHERS + " seconds."},
        {MANUAL_PAGE, "a rule of " + std::to_string(RULE.size() - 1) + " hyphens"},
        {MANUAL_PAGE, without_line_break(REFUSAL)},
        {MANUAL_PAGE, "still for " + STALL + " seconds"},
        {MANUAL_PAGE, "holds a line up " + STALL + " seconds once"},
        {MANUAL_PAGE, "\\(lq \"" + without_line_break(END_OF_INPUT) + "\" \\(rq"},
        {MANUAL_PAGE, "\\(lq \"" + without_line_break(INTERRUPTED) + "\" \\(rq"},
        {MANUAL_PAGE, "> " + without_line_break(END_OF_INPUT)},
        // The bounds on a clip, by its size and by the sound it holds.
        {MANUAL_PAGE, "is larger than 16 MiB or holds more than 5 minutes of sound"},
        {README, "or larger than 16 MiB |"},
        {README, "a beep holds more than 5 minutes of sound,"},
        {README, "holds more than the 5 minutes of sound a clip may have"},
        {LINUX_README, "It knows " + BOOK + ";"},
        {WINDOWS_README, "It knows " + BOOK + ";"},
        {WINDOWS_README, "(\"" + without_line_break(INTERRUPTED) + "\", \"" + without_line_break(END_OF_INPUT) + "\")"},
        {README, "A dot is the short beep followed by " + DOT + " s; a dash is the long beep followed by " +
                     OTHERS + " s; the blank between two letters and the word-gap stroke are each " + OTHERS +
                     " s of silence."},
        {README, "a fixed code book (" + BOOK + ")"},
        {README, "once the stream has made no progress for " + STALL + " s,"},
        {README, "holds the prompt up " + STALL + " s once"},
        {README, "a line waits for a stalled stream " + STALL + " s at most"},
    };
    // The sound libraries the package recommends (cmake/packaging.cmake),
    // each with its other names, as the README lists them.
    std::istringstream recommends(SOUND_LIBRARY_PACKAGES);
    for (std::string package; std::getline(recommends, package, ',');)
        all.push_back({README, "`" + package.substr(package.find_first_not_of(' ')) + "`"});
    return all;
}

// "manual_page_2": the document and the row's place among its rows.
std::string mention_name(const testing::TestParamInfo<Mention>& info) {
    const std::string document = info.param.document;
    const char* name = document == MANUAL_PAGE      ? "manual_page"
                       : document == LINUX_README   ? "linux_readme"
                       : document == WINDOWS_README ? "windows_readme"
                                                    : "readme";
    return name + ("_" + std::to_string(info.index));
}

INSTANTIATE_TEST_SUITE_P(Mentions, Documents, testing::ValuesIn(mentions()), mention_name);

}  // namespace
