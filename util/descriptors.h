// The few descriptor calls that shared code makes, under one name on every
// system (POSIX has them in unistd.h, Windows in io.h with a leading
// underscore), the names of standard error and the null device, and a
// scratch file.
#pragma once

#include <cstddef>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

inline constexpr int STANDARD_ERROR = 2;

#ifdef _WIN32
inline constexpr char NULL_DEVICE[] = "NUL";
inline int descriptor_of(std::FILE* file) { return _fileno(file); }
inline bool is_terminal(int fd) { return _isatty(fd) != 0; }
inline int duplicate(int fd) { return _dup(fd); }
inline int duplicate_onto(int fd, int target) { return _dup2(fd, target); }
inline int close_descriptor(int fd) { return _close(fd); }
inline long write_some(int fd, const void* bytes, std::size_t size) {
    return _write(fd, bytes, static_cast<unsigned>(size));
}
inline int empty_file(int fd) { return _chsize(fd, 0); }
// A file of the C library's in the system's temporary place, gone once
// closed.
inline std::FILE* open_scratch_file() { return std::tmpfile(); }
#else
inline constexpr char NULL_DEVICE[] = "/dev/null";
inline int descriptor_of(std::FILE* file) { return fileno(file); }
inline bool is_terminal(int fd) { return isatty(fd) != 0; }
inline int duplicate(int fd) { return dup(fd); }
inline int duplicate_onto(int fd, int target) { return dup2(fd, target); }
inline int close_descriptor(int fd) { return close(fd); }
inline long write_some(int fd, const void* bytes, std::size_t size) { return write(fd, bytes, size); }
inline int empty_file(int fd) { return ftruncate(fd, 0); }
// A file in memory, gone once closed: it needs no writable /tmp (which a
// hardened service or a read-only bind mount may not have), and it takes
// one descriptor, like any file.
inline std::FILE* open_scratch_file() {
    const int fd = memfd_create("ditwell", MFD_CLOEXEC);
    if (fd < 0) return std::tmpfile();  // a kernel without it, or a sandbox that forbids it
    std::FILE* file = fdopen(fd, "w+b");
    if (file == nullptr) close(fd);
    return file;
}
#endif
