#include "wine_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "paths.h"

namespace harness {

namespace {

// Beside the prefix, not in it: the prefix is made and removed by tests of
// its own, and the lock outlives neither. The shell tests that run Wine
// take the same file with flock(1) (tests/win32/wine.sh).
std::string lock_path() { return std::string(paths::wine_prefix) + ".lock"; }

// The lock this process holds: none, shared or exclusive. Not inherited:
// a program the test starts must not keep it after the test.
int held = 0;

void lock(int how) {
    static const int fd = [] {
        const int opened = open(lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (opened < 0) throw std::runtime_error("cannot open " + lock_path() + ": " + std::strerror(errno));
        return opened;
    }();
    while (flock(fd, how) != 0)
        if (errno != EINTR) throw std::runtime_error("cannot lock " + lock_path() + ": " + std::strerror(errno));
    held = how;
}

}  // namespace

void share_wine_prefix() {
    if (held == 0) lock(LOCK_SH);
}

void keep_wine_prefix_to_itself() {
    if (held != LOCK_EX) lock(LOCK_EX);
}

}  // namespace harness
