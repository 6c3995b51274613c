// A dlopen preloaded into the program (LD_PRELOAD) that fails for the
// libraries named in DITWELL_REFUSED_LIBRARIES (parts of their file names,
// separated by colons) as a library that is not installed fails: a machine
// without them, for the portable program, which loads its sound libraries
// when it starts. Any other library loads as usual.
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool refused(std::string_view file) {
    const char* names = std::getenv("DITWELL_REFUSED_LIBRARIES");
    if (names == nullptr) return false;
    for (std::string_view rest = names; !rest.empty();) {
        const size_t end = rest.find(':');
        const std::string_view name = rest.substr(0, end);
        if (!name.empty() && file.find(name) != std::string_view::npos) return true;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return false;
}

}  // namespace

extern "C" void* dlopen(const char* file, int mode) {
    using Dlopen = void* (*)(const char*, int);
    static const auto real_dlopen = reinterpret_cast<Dlopen>(dlsym(RTLD_NEXT, "dlopen"));
    // Looked for where it is not, so that dlerror says what a missing
    // library makes it say.
    if (file != nullptr && refused(file)) return real_dlopen((std::string("/nonexistent/") + file).c_str(), mode);
    return real_dlopen(file, mode);
}
