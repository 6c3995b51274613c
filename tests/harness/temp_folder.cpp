/*
 * Makes a uniquely named folder with mkdtemp and ties its removal to the object's lifetime; an
 * empty path_ marks an object that owns no folder.
 */
#include "temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace harness {

TempFolder::TempFolder(const std::string& prefix) {
    std::string name = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot make a folder " + name + ": " + std::strerror(errno));
    path_ = name;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
    if (this != &other) {
        // Takes over the old folder, which is therefore removed at the end of this block, once
        // path_ holds the new one.
        TempFolder replaced(std::move(*this));
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

}  // namespace harness
