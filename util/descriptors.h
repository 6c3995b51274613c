// The few descriptor calls that shared code makes, under one name on every
// system (POSIX has them in unistd.h, Windows in io.h with a leading
// underscore), the names of standard error and the null device, and a
// pipe.
#pragma once

#include <cstddef>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <fcntl.h>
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
inline long read_some(int fd, void* bytes, std::size_t size) {
    return _read(fd, bytes, static_cast<unsigned>(size));
}
// Kept from the programs the process may start, as on Linux.
inline int open_pipe(int ends[2]) { return _pipe(ends, 1 << 16, _O_BINARY | _O_NOINHERIT); }
#else
inline constexpr char NULL_DEVICE[] = "/dev/null";
inline int descriptor_of(std::FILE* file) { return fileno(file); }
inline bool is_terminal(int fd) { return isatty(fd) != 0; }
inline int duplicate(int fd) { return dup(fd); }
inline int duplicate_onto(int fd, int target) { return dup2(fd, target); }
inline int close_descriptor(int fd) { return close(fd); }
inline long write_some(int fd, const void* bytes, std::size_t size) { return write(fd, bytes, size); }
inline long read_some(int fd, void* bytes, std::size_t size) {
    long got;
    do got = read(fd, bytes, size);
    while (got < 0 && errno == EINTR);
    return got;
}
inline int open_pipe(int ends[2]) { return pipe2(ends, O_CLOEXEC); }
#endif
