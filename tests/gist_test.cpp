// The one line a start-up failure adds in brackets from what the audio
// libraries wrote: their words, without where in their sources they said it.
#include "util/gist.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Said {
    const char* name;
    std::string written;
    std::string gist;
};

void PrintTo(const Said& s, std::ostream* os) { *os << s.name; }

class Gist : public testing::TestWithParam<Said> {};

TEST_P(Gist, KeepsTheWordsOfTheFirstLine) { EXPECT_EQ(gist_of(GetParam().written), GetParam().gist); }

INSTANTIATE_TEST_SUITE_P(
    Libraries, Gist,
    testing::Values(
        Said{"nothing", "", ""},
        Said{"blank_lines_only", "\n \r\n", ""},
        Said{"alsa", "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\nALSA lib more\n",
             "ALSA lib: cannot find card '0'"},
        Said{"mpg123", "[src/libmpg123/parse.c:do_readahead():1140] warning: Cannot read next header\n",
             "warning: Cannot read next header"},
        Said{"after_blank_lines_and_crlf", "\r\n\n[src/libmpg123/id3.c:process_comment():584] error: x\r\nnext",
             "error: x"},
        Said{"no_source_named", "plain  words   here\n", "plain words here"},
        Said{"source_named_last", "something failed at pulse.c:12:", "something failed at"}),
    [](const testing::TestParamInfo<Said>& info) { return info.param.name; });

}  // namespace
