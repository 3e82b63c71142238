// Memory: the peak resident set against the decoded bytes of the pictures plus two screen
// buffers, and the resident set over 24 hours of saver time on the headless platform,
// sampled once per cycle after the first (flat within 1 %).
//   zp-bench-memory DIR WxH [HOURS]
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/headless/headless_platform.h"
#include "program/program_events.h"
#include "startup/form1.h"

namespace {

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    int w = 0, h = 0;
    if (argc < 3 || std::sscanf(argv[2], "%dx%d", &w, &h) != 2) {
        std::fprintf(stderr, "usage: zp-bench-memory DIR WxH [HOURS]\n");
        return 2;
    }
    const double hours = argc > 3 ? std::atof(argv[3]) : 24;
    const long before = residentKb();
    zp::HeadlessPlatform::Options o;
    o.programDirectory = argv[1];
    o.screenWidth = w;
    o.screenHeight = h;
    o.frameInterval = 0;  // frames at the events; every transition still keeps and drops its copies
    zp::HeadlessPlatform platform(o, zp::ProgramEvents());
    zp::Session& s = platform.start();
    double decoded = 0;
    for (const auto& b : form1(s).PicBuf) decoded += 4.0 * b.Width() * b.Height();
    decoded += 4.0 * form1(s).PicBuf_Mask.Width() * form1(s).PicBuf_Mask.Height();
    const double screens = 2.0 * 4 * w * h;

    const int64_t cycle = 5 * static_cast<int64_t>(form1(s).TickInterval) + 18000;
    const int64_t cycles = std::max<int64_t>(2, static_cast<int64_t>(hours * 3600 * 1000) / cycle);
    // Sampled at the same quiet moment of every cycle (picture 0 complete, nothing running),
    // from the second cycle on; the first one warms the allocator up.
    long low = 0, high = 0, first = 0;
    size_t inUseLow = 0, inUseHigh = 0;
    for (int64_t k = 1; k <= cycles; ++k) {
        platform.advanceTo(1000 + k * cycle + form1(s).TickInterval / 2);
        const long r = residentKb();
        const size_t inUse = mallinfo2().uordblks;
        if (k == 1) continue;
        if (k == 2) { low = high = first = r; inUseLow = inUseHigh = inUse; }
        low = std::min(low, r);
        high = std::max(high, r);
        inUseLow = std::min(inUseLow, inUse);
        inUseHigh = std::max(inUseHigh, inUse);
    }
    const double budget = decoded + screens + before * 1024.0;
    std::printf("memory headless %dx%d  peak RSS %.1f MB  = %.2f x (decoded pictures %.1f MB + two screens %.1f MB"
                " + the process before start-up %.1f MB)\n",
                w, h, peakKb() / 1024.0, peakKb() * 1024.0 / budget, decoded / 1e6 / 1.048576,
                screens / 1e6 / 1.048576, before / 1024.0);
    std::printf("memory headless %dx%d  %lld cycles (%.1f h of saver time)  RSS in cycle 2 %.2f MB, "
                "lowest %.2f MB, highest %.2f MB, spread %.2f %%; allocated bytes spread %zu\n",
                w, h, static_cast<long long>(cycles), cycles * cycle / 3.6e6, first / 1024.0, low / 1024.0,
                high / 1024.0, 100.0 * (high - low) / first, inUseHigh - inUseLow);
    return 0;
}
