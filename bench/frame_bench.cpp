// Compose-and-present time per transition frame on the headless platform, against a memcpy
// of the bytes that changed in that frame, measured side by side in one run.
//   zp-bench-frames WxH [WxH...]
// The baseline is taken twice per frame: one copy right after the frame (the caches in the
// state the frame left them, as the frame found them), and the fastest of three (warm).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "platform/headless/headless_platform.h"
#include "program/program_events.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Step {
    const char* what;
    std::vector<double> compose, copy, warmCopy, bytes;
};

void run(int w, int h, int cycles) {
    const std::string dir = (std::filesystem::temp_directory_path() / ("zp-bench-frames-" + std::to_string(w))).string();
    std::filesystem::create_directories(dir);
    zp::bench::writeBenchPictures(dir, w, h, "PNG");
    std::FILE* ini = std::fopen((dir + "/Z_Palto.ini").c_str(), "wb");
    std::fputs("2\r\n", ini);
    std::fclose(ini);

    zp::HeadlessPlatform::Options o;
    o.programDirectory = dir;
    o.screenWidth = w;
    o.screenHeight = h;
    o.frameInterval = 16;
    zp::HeadlessPlatform platform(o, zp::ProgramEvents());
    zp::Session& s = platform.start();

    std::vector<uint32_t> from(static_cast<size_t>(w) * h, 0xFF336699u), to(from.size());
    Step steps[] = {{"picture 0 over black (step 1)", {}, {}, {}, {}}, {"picture 5 over picture 0 (step 3)", {}, {}, {}, {}},
                    {"cell 1 (step 5)", {}, {}, {}, {}}, {"mask over the block (step 13)", {}, {}, {}, {}}};
    const int64_t T = 6000, cycle = 5 * T + 18000;
    for (int k = 0; k < cycles; ++k) {
        const int64_t start = 1000 + k * cycle;
        const int64_t at[] = {start, start + T + 2000, start + T + 6000, start + 5 * T + 14000};
        for (int i = 0; i < 4; ++i) {
            platform.advanceTo(at[i] - 1);
            for (int64_t t = at[i]; t <= at[i] + 1600; t += 16) {
                const int64_t before = platform.presents;
                const auto t0 = Clock::now();
                platform.advanceTo(t);
                const auto t1 = Clock::now();
                if (platform.presents == before || !s.transitionRunning()) continue;
                size_t changed = 0;
                for (const zp::Rect& r : platform.lastDamage) changed += static_cast<size_t>(r.w) * r.h * 4;
                Clock::duration first{}, best = Clock::duration::max();
                for (int rep = 0; rep < 3; ++rep) {
                    const auto c0 = Clock::now();
                    std::memcpy(to.data(), from.data(), changed);
                    const auto d = Clock::now() - c0;
                    if (rep == 0) first = d;
                    best = std::min(best, d);
                }
                // The headless clock composes once at the due time and once more for the
                // instant asked for: the time per composed frame is the share of one.
                steps[i].compose.push_back(ms(t1 - t0) / static_cast<double>(platform.presents - before));
                steps[i].copy.push_back(ms(first));
                steps[i].warmCopy.push_back(ms(best));
                steps[i].bytes.push_back(static_cast<double>(changed));
            }
        }
    }
    for (const Step& st : steps) {
        const double c = median(st.compose), m = median(st.copy), wm = median(st.warmCopy);
        std::printf("frames headless %dx%d  %-34s frames %4zu  changed %6.2f MB  compose+present %7.3f ms  "
                    "memcpy %7.3f ms  ratio %5.2f  (warm memcpy %7.3f ms  ratio %5.2f)\n",
                    w, h, st.what, st.compose.size(), median(st.bytes) / 1e6, c, m, m > 0 ? c / m : 0.0, wm,
                    wm > 0 ? c / wm : 0.0);
    }
    std::filesystem::remove_all(dir);
}

// The baseline alone: the median of 21 single copies of `bytes` between two buffers.
int memcpyOnly(size_t bytes) {
    std::vector<uint8_t> a(bytes, 0x5A), b(bytes);
    std::vector<double> runs;
    for (int i = 0; i < 21; ++i) {
        const auto t0 = Clock::now();
        std::memcpy(b.data(), a.data(), bytes);
        runs.push_back(ms(Clock::now() - t0));
    }
    std::printf("%.4f\n", median(runs));
    return b[bytes / 2] == 0x5A ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--memcpy") return memcpyOnly(std::stoull(argv[2]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: zp-bench-frames WxH [WxH...]\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        int w = 0, h = 0;
        if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2 || w < 64 || h < 64) {
            std::fprintf(stderr, "zp-bench-frames: bad screen size %s\n", argv[i]);
            return 2;
        }
        run(w, h, 3);
    }
    return 0;
}
