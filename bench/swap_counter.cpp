// Loaded into the peer program with LD_PRELOAD: stamps every buffer swap it makes (GLX or
// EGL), so its frames are counted by its own swaps. The stamps (CLOCK_MONOTONIC,
// microseconds) go, one a line, to the file ZP_SWAP_LOG names.
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

using SwapFn = void (*)(void*, unsigned long);

void stamp() {
    static std::FILE* const log = [] {
        const char* path = std::getenv("ZP_SWAP_LOG");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    if (!log) return;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    std::fprintf(log, "%lld\n", static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000);
    std::fflush(log);
}

}  // namespace

extern "C" void glXSwapBuffers(void* display, unsigned long drawable) {
    static const auto real = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (real) real(display, drawable);
    stamp();
}

extern "C" unsigned eglSwapBuffers(void* display, void* surface) {
    using EglSwapFn = unsigned (*)(void*, void*);
    static const auto real = reinterpret_cast<EglSwapFn>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
    const unsigned ok = real ? real(display, surface) : 0;
    stamp();
    return ok;
}
