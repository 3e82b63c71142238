// Loaded into the program (LD_PRELOAD) to make files slow as a stalled disk or a network
// share would: the opens of the paths that contain ZP_SLOW_PATH wait ZP_SLOW_OPEN_MS each,
// and every fsync waits ZP_SLOW_FSYNC_MS. Unlike a tracer holding the call, a process
// waiting here still takes its signals.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void waitFor(const char* ms) {
    if (!ms) return;
    const long wait = std::atol(ms);
    timespec left = {wait / 1000, (wait % 1000) * 1000000L};
    const int saved = errno;
    // A signal's handler runs in between; the wait goes on, as a read from a hung mount does.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
    errno = saved;
}

void waitIfSlow(const char* path) {
    const char* slow = std::getenv("ZP_SLOW_PATH");
    if (path && slow && *slow && std::strstr(path, slow)) waitFor(std::getenv("ZP_SLOW_OPEN_MS"));
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    waitIfSlow(path);
    static auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    waitIfSlow(path);
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    waitIfSlow(path);
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(dir, path, flags, mode);
}

FILE* fopen(const char* path, const char* how) {
    waitIfSlow(path);
    static auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    return real(path, how);
}

FILE* fopen64(const char* path, const char* how) {
    waitIfSlow(path);
    static auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
    return real(path, how);
}

int fsync(int fd) {
    waitFor(std::getenv("ZP_SLOW_FSYNC_MS"));
    static auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

}  // extern "C"
