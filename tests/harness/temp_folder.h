// A folder of its own under the temporary directory ($TMPDIR, or /tmp),
// removed with everything in it when this goes away.
#pragma once

#include <filesystem>
#include <string>

namespace harness {

class TempFolder {
public:
    // Makes "<temporary directory>/<prefix>XXXXXX". Throws
    // std::runtime_error if it cannot.
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(TempFolder&& other) noexcept;
    TempFolder& operator=(TempFolder&& other) noexcept;

    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }

private:
    std::filesystem::path path_;  // empty once moved from
};

}  // namespace harness
