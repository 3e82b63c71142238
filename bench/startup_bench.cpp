// Start-up: the time from starting the program to its first presented frame on the
// headless platform, against decoding the same eight picture files alone with the same
// library (Qt's image readers), alternating, median of the repeats.
//   zp-bench-startup DIR [REPEATS]        both figures and their ratio
//   zp-bench-startup --decode-only DIR    the baseline alone, in ms (for the desktop figure)
//   zp-bench-startup --decode-cold DIR    one decoding in this fresh process, as a
//                                         program starting up meets it (plug-ins not yet
//                                         loaded, no memory to reuse), in ms
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "platform/headless/headless_platform.h"
#include "program/program_events.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Reads and decodes the eight files, by content, as the loader does; nothing else. The
// pictures are kept until all eight are done, as a program that shows them keeps them
// (`keep`), or each is dropped at once, which lets the allocator hand the same memory
// to the next one and so spares the page faults of fresh memory.
double decodeAlone(const std::string& dir, int64_t& pixels, bool keep = true) {
    pixels = 0;
    std::vector<QImage> kept;
    const auto t0 = Clock::now();
    for (int n = 0; n <= 7; ++n) {
        QImageReader reader(QString::fromStdString(zp::bench::picturePath(dir, n)));
        reader.setDecideFormatFromContent(true);
        QImage img = reader.read();
        pixels += static_cast<int64_t>(img.width()) * img.height();
        if (keep) kept.push_back(std::move(img));
    }
    return ms(Clock::now() - t0);
}

double startToFirstFrame(const std::string& dir, int w, int h) {
    zp::HeadlessPlatform::Options o;
    o.programDirectory = dir;
    o.screenWidth = w;
    o.screenHeight = h;
    const auto t0 = Clock::now();
    zp::HeadlessPlatform platform(o, zp::ProgramEvents());
    platform.start();
    const double t = ms(Clock::now() - t0);
    if (platform.presents < 1) std::fprintf(stderr, "zp-bench-startup: no frame was presented\n");
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--decode-cold") {
        int64_t pixels = 0;
        std::printf("%.3f\n", decodeAlone(argv[2], pixels));
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--decode-only") {
        int64_t pixels = 0;
        decodeAlone(argv[2], pixels);  // warm the plug-ins and the file cache
        std::vector<double> runs;
        for (int i = 0; i < 7; ++i) runs.push_back(decodeAlone(argv[2], pixels));
        std::printf("%.3f\n", median(runs));
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: zp-bench-startup DIR [REPEATS] | --decode-only DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    int64_t pixels = 0;
    decodeAlone(dir, pixels);
    startToFirstFrame(dir, 1920, 1080);
    std::vector<double> decode, dropping, start;
    for (int i = 0; i < repeats; ++i) {
        decode.push_back(decodeAlone(dir, pixels));
        dropping.push_back(decodeAlone(dir, pixels, false));
        start.push_back(startToFirstFrame(dir, 1920, 1080));
    }
    const double d = median(decode), dd = median(dropping), s = median(start);
    std::printf("startup headless  eight pictures of %.1f Mpx in all  start to first frame %7.1f ms  "
                "decoding alone %7.1f ms  ratio %4.2f  (decoding, each picture dropped at once %7.1f ms  ratio %4.2f)\n",
                pixels / 1e6, s, d, s / d, dd, s / dd);
    return 0;
}
