#include "ui/trace.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace zp {

namespace {
std::FILE* traceFile() {
    static std::FILE* const file = [] {
        const char* path = std::getenv("ZP_TRACE");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    return file;
}
}  // namespace

void trace(const char* event, int64_t a, int64_t b, int64_t c) {
    std::FILE* f = traceFile();
    if (!f) return;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count();
    std::fprintf(f, "%" PRId64 " %s", static_cast<int64_t>(us), event);
    for (int64_t v : {a, b, c})
        if (v != INT64_MIN) std::fprintf(f, " %" PRId64, v);
    std::fputc('\n', f);
    std::fflush(f);
}

}  // namespace zp
