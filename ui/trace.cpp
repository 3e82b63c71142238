/*
 * Appends event lines to a file named by the environment and, if asked, times a plain copy of a
 * frame's changed pixels. Both settings are read at first use and kept in function statics, so a
 * later change of the environment has no effect. Each line is flushed once written, so it outlives
 * a process that is killed.
 */
#include "ui/trace.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace zp {

namespace {
std::FILE* traceFile() {
    static std::FILE* const file = [] {
        const char* path = std::getenv("ZP_TRACE");
        // A file that cannot be opened gives null for the whole run; it is not tried again.
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    return file;
}
bool copyBaselineWanted() {
    static const bool wanted = [] {
        const char* on = std::getenv("ZP_TRACE_COPY");
        return traceFile() && on && std::strcmp(on, "1") == 0;
    }();
    return wanted;
}

int64_t wallNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// This thread's CPU time where the system keeps it; the wall clock elsewhere.
int64_t threadCpuNs() {
#if defined(__linux__)
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
#else
    return wallNs();
#endif
}
}  // namespace

void trace(const char* event, int64_t a, int64_t b, int64_t c) {
    std::FILE* f = traceFile();
    if (!f) return;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count();
    std::fprintf(f, "%" PRId64 " %s", static_cast<int64_t>(us), event);
    // INT64_MIN marks a number not given; 0 and -1 are written.
    for (int64_t v : {a, b, c})
        if (v != INT64_MIN) std::fprintf(f, " %" PRId64, v);
    std::fputc('\n', f);
    std::fflush(f);
}

// The changed rows are copied, one memcpy per row, to the same places in a buffer of the
// frame's size, as composing them writes them there.
void traceCopyBaseline(const Image& frame, std::span<const Rect> changed) {
    if (!copyBaselineWanted()) return;
    static std::vector<uint32_t> target;
    // Sized before the clocks start and kept between frames, so allocation stays out of the
    // measured time.
    target.resize(frame.pixels.size());
    int64_t bytes = 0;
    const int64_t wall0 = wallNs(), cpu0 = threadCpuNs();
    for (const Rect& r : changed) {
        // Clipping keeps the copy inside both buffers: in a 100 x 100 frame, {-10, 0, 50, 20}
        // becomes {0, 0, 40, 20}, counted as 3200 bytes.
        const Rect c = intersect(r, {0, 0, frame.width, frame.height});
        for (int y = c.y; y < c.bottom(); ++y)
            std::memcpy(target.data() + static_cast<size_t>(y) * frame.width + c.x, frame.row(y) + c.x,
                        static_cast<size_t>(c.w) * sizeof(uint32_t));
        bytes += static_cast<int64_t>(c.w) * c.h * 4;
    }
    const int64_t wall = wallNs() - wall0, cpu = threadCpuNs() - cpu0;
    trace("memcpy", bytes, wall, cpu);
}

}  // namespace zp
