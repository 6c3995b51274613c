// The gist of what a library wrote to standard error, for a one-line
// diagnostic.
#pragma once

#include <string>
#include <string_view>

// The first line that is not blank, without the words that name a C source
// file (where the library said it, not what): "ALSA lib
// confmisc.c:855:(parse_card) cannot find card '0'" becomes "ALSA lib:
// cannot find card '0'", and "[src/libmpg123/parse.c:do_readahead():1140]
// warning: ..." becomes "warning: ...".
std::string gist_of(std::string_view text);
