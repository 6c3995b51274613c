// The portable Linux programs run on glibc 2.17 and later. Built against
// Debian 11's glibc 2.31, they would ask for two newer versions, only for
// these few functions: glibc 2.27 gave expf, exp2f, logf, log2f and powf
// new versions and brought memfd_create, glibc 2.29 did the same for exp,
// exp2, log, log2 and pow, and glibc 2.30 brought pthread_cond_clockwait,
// which the C++ library calls. Most calls come from the static libraries
// (SDL2's exp, log, pow and float ones, libmpg123's exp, exp2 and log),
// built once and cached, so the link renames every one of them:
// `--wrap=exp` sends a call of exp to __wrap_exp below (the list is in
// cmake/glibc_floor.cmake), which calls the version every glibc of the
// architecture has. Only the portable build links this file.
//
// The old versions are the same computation: since glibc 2.28 the old exp
// (and each of the others) is a thin wrapper around the very function the
// new one calls, and differs only in how an overflow, an underflow or a
// domain error is reported (the SVID error handling, which a program that
// does not ask for it gets as the POSIX one: the same infinity, zero or
// NaN and the same errno; only the NaN of the logarithm of a negative
// number may carry the other sign). On a glibc older than 2.28 they are
// that glibc's own functions, as they would be for any program built on
// it.

#include <pthread.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

// The first version each architecture's glibc gave these functions: its
// oldest version node.
#if defined(__x86_64__)
#define DITWELL_FIRST_GLIBC "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define DITWELL_FIRST_GLIBC "GLIBC_2.17"
#elif defined(__arm__) && defined(__ARM_PCS_VFP)
#define DITWELL_FIRST_GLIBC "GLIBC_2.4"
#else
#error "Name this architecture's oldest glibc version node here"
#endif

// first_NAME stands for NAME@<oldest version>: `.symver` binds this file's
// references to it, which --wrap leaves alone (it renames only `NAME`).
#define DITWELL_UNARY(type, name)                                                \
    extern "C" type first_##name(type);                                          \
    __asm__(".symver first_" #name ", " #name "@" DITWELL_FIRST_GLIBC);         \
    extern "C" type __wrap_##name(type x) { return first_##name(x); }

#define DITWELL_BINARY(type, name)                                               \
    extern "C" type first_##name(type, type);                                    \
    __asm__(".symver first_" #name ", " #name "@" DITWELL_FIRST_GLIBC);         \
    extern "C" type __wrap_##name(type x, type y) { return first_##name(x, y); }

DITWELL_UNARY(double, exp)
DITWELL_UNARY(double, exp2)
DITWELL_UNARY(double, log)
DITWELL_UNARY(double, log2)
DITWELL_BINARY(double, pow)
DITWELL_UNARY(float, expf)
DITWELL_UNARY(float, exp2f)
DITWELL_UNARY(float, logf)
DITWELL_UNARY(float, log2f)
DITWELL_BINARY(float, powf)

// memfd_create, should a library call it, is older in the kernel (Linux
// 3.17) than in glibc: the system call itself, which sets errno as glibc's
// function does (ENOSYS on an older kernel, where glibc's would fail the
// same way).
extern "C" int __wrap_memfd_create(const char* name, unsigned int flags) {
    return static_cast<int>(syscall(SYS_memfd_create, name, flags));
}

// On 32-bit ARM, glibc 2.28 gave fcntl a new version, whose large-file
// locks differ from the old one's; for what the program and SDL ask of it
// (descriptor and status flags) the two are the same call.
extern "C" int first_fcntl(int, int, ...);
__asm__(".symver first_fcntl, fcntl@" DITWELL_FIRST_GLIBC);
extern "C" int __wrap_fcntl(int descriptor, int command, ...) {
    va_list rest;
    va_start(rest, command);
    void* argument = va_arg(rest, void*);
    va_end(rest);
    return first_fcntl(descriptor, command, argument);
}

// The C++ library waits on a condition variable until a time of the steady
// clock (the capture of the libraries' words waits so for its reader) with
// pthread_cond_clockwait, new in glibc 2.30. Before it a condition variable
// waited on the real-time clock alone: the same time left, counted from
// that clock's now.
extern "C" int __wrap_pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t clock,
                                             const timespec* until) {
    constexpr long long NANOSECONDS = 1'000'000'000;
    timespec now{}, real{};
    clock_gettime(clock, &now);
    clock_gettime(CLOCK_REALTIME, &real);
    long long left = (until->tv_sec - now.tv_sec) * NANOSECONDS + (until->tv_nsec - now.tv_nsec);
    if (left < 0) left = 0;
    const long long at = real.tv_nsec + left;
    const timespec deadline{real.tv_sec + static_cast<time_t>(at / NANOSECONDS), static_cast<long>(at % NANOSECONDS)};
    return pthread_cond_timedwait(cond, mutex, &deadline);
}
