// Loaded into the program (LD_PRELOAD) to make files slow as a stalled disk or a network
// share would: the opens of the paths that contain ZP_SLOW_PATH wait ZP_SLOW_OPEN_MS each,
// and every fsync waits ZP_SLOW_FSYNC_MS. Reads (read, pread) of files opened on such a path
// wait ZP_SLOW_READ_MS each, and with ZP_SLOW_BYTES_PER_S they come no faster than a disk of
// that many bytes a second gives them, one read after another whatever thread asks.
// Unlike a tracer holding the call, a process waiting here still takes its signals.
#include <dlfcn.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/types.h>
#include <unistd.h>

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

bool isSlow(const char* path) {
    const char* slow = std::getenv("ZP_SLOW_PATH");
    return path && slow && *slow && std::strstr(path, slow);
}

void waitIfSlow(const char* path) {
    if (isSlow(path)) waitFor(std::getenv("ZP_SLOW_OPEN_MS"));
}

// The descriptors open on a slow path.
constexpr int kTracked = 65536;
bool slowFd[kTracked];

int noteOpened(int fd, const char* path) {
    if (fd >= 0 && fd < kTracked) slowFd[fd] = isSlow(path);
    return fd;
}

int64_t nowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// After a read of `bytes` from a slow file: its fixed wait, then the disk's pace. The disk
// serves one read at a time, so each waits for those before it.
void afterRead(int fd, ssize_t bytes) {
    if (fd < 0 || fd >= kTracked || !slowFd[fd]) return;
    waitFor(std::getenv("ZP_SLOW_READ_MS"));
    const char* pace = std::getenv("ZP_SLOW_BYTES_PER_S");
    const long long rate = pace ? std::atoll(pace) : 0;
    if (rate <= 0 || bytes <= 0) return;
    static std::mutex disk;
    static int64_t busyUntil = 0;
    int64_t until = 0;
    {
        const std::lock_guard<std::mutex> lock(disk);
        busyUntil = std::max(busyUntil, nowNs()) + bytes * 1000000000LL / rate;
        until = busyUntil;
    }
    const int saved = errno;
    timespec at = {static_cast<time_t>(until / 1000000000), static_cast<long>(until % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
    errno = saved;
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
    return noteOpened(real(path, flags, mode), path);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    waitIfSlow(path);
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    return noteOpened(real(path, flags, mode), path);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    waitIfSlow(path);
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return noteOpened(real(dir, path, flags, mode), path);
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

ssize_t read(int fd, void* into, size_t n) {
    static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    const ssize_t got = real(fd, into, n);
    afterRead(fd, got);
    return got;
}

ssize_t pread(int fd, void* into, size_t n, off_t at) {
    static auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    const ssize_t got = real(fd, into, n, at);
    afterRead(fd, got);
    return got;
}

ssize_t pread64(int fd, void* into, size_t n, off64_t at) {
    static auto real = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    const ssize_t got = real(fd, into, n, at);
    afterRead(fd, got);
    return got;
}

int close(int fd) {
    if (fd >= 0 && fd < kTracked) slowFd[fd] = false;
    static auto real = next<int (*)(int)>("close");
    return real(fd);
}

}  // extern "C"
