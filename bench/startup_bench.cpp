// Start-up: the time from starting the program to its first presented frame on the
// headless platform, against decoding the same eight picture files alone with the decoder
// that platform uses, alternating, median of the repeats.
//   zp-bench-startup DIR [REPEATS]        both figures and their ratio
//   zp-bench-startup --decode-cold DIR    the eight decoded as the desktop program decodes
//                                         them (Qt's image readers, on a loading thread of
//                                         its own, into buffers of their own), once, in
//                                         this fresh process as a program starting up
//                                         meets it (plug-ins not yet loaded, no memory to
//                                         reuse), in ms
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "platform/codecs/picture_codecs.h"
#include "platform/headless/headless_platform.h"
#include "platform/qt/qt_image_decoder.h"
#include "program/program_events.h"
#include "ui/image_loader.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The eight files read and decoded one after another on this thread, by the decoder the
// headless platform loads them with. The pictures are kept until all eight are done, as a
// program that shows them keeps them (`keep`), or each is dropped at once, which lets the
// allocator hand the same memory to the next one and so spares the page faults of fresh
// memory.
double decodeAlone(const std::string& dir, int64_t& pixels, bool keep = true) {
    pixels = 0;
    std::vector<zp::Picture> kept;
    zp::PictureBudget budget;
    const auto t0 = Clock::now();
    for (int n = 0; n <= 7; ++n) {
        zp::Picture p = zp::loadPicture(zp::decodePicture, zp::bench::picturePath(dir, n), budget);
        pixels += static_cast<int64_t>(p->width) * p->height;
        if (keep) kept.push_back(std::move(p));
    }
    return ms(Clock::now() - t0);
}

// The eight files queued on a picture loader with the desktop program's decoder, as its
// session queues them: from the first file queued to the eighth picture made.
double decodeOnLoader(const std::string& dir) {
    std::mutex mutex;
    std::condition_variable done;
    int arrived = 0;
    zp::PictureLoader loader(zp::decodePictureWithQt, [&] {
        const std::lock_guard<std::mutex> lock(mutex);
        ++arrived;
        done.notify_one();
    });
    const auto t0 = Clock::now();
    for (int n = 0; n <= 7; ++n) loader.load(static_cast<int16_t>(n + 1), zp::bench::picturePath(dir, n));
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return arrived == 8; });
    const double t = ms(Clock::now() - t0);
    lock.unlock();
    for (auto& [handle, picture] : loader.take())
        if (picture->width == 0) std::fprintf(stderr, "zp-bench-startup: picture %d did not decode\n", handle);
    return t;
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
        mallopt(M_MMAP_THRESHOLD, 1 << 20);  // as the desktop program sets it
        std::printf("%.3f\n", decodeOnLoader(argv[2]));
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: zp-bench-startup DIR [REPEATS] | --decode-cold DIR\n");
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
