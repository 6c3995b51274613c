// The Wine prefix in which the Windows build runs, for programs that have no
// CTest fixture to make it: the benchmarks. tests/win32/wine_prefix.sh makes
// it, with a server of its own, and removes both.
#pragma once

#include <string>

namespace harness {

class WinePrefix {
public:
    // Makes the prefix; `trouble()` says what went wrong, if anything.
    WinePrefix();
    // Stops its server and removes it.
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    const std::string& trouble() const { return trouble_; }

private:
    std::string trouble_;
};

}  // namespace harness
