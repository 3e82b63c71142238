// 24 hours of saver time at each speed: every cycle draws exactly the frames of the first
// cycle at the same offsets, and the process does not grow.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "program/program_events.h"
#include "startup/form1.h"
#include "tests/fixture.h"
#include "tests/reliability/picture_fixtures.h"
#include "tests/reliability/support.h"

namespace zp {
namespace {

using test::TempDir;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed memory back for a while, so the process grows by design;
// its leak check at exit stands in for the figures here.
constexpr bool kMemoryFigures = false;
#else
constexpr bool kMemoryFigures = true;
#endif

size_t bytesInUse() { return mallinfo2().uordblks; }

uint64_t hashFrame(const Image& f) {
    uint64_t h = 0xcbf29ce484222325ull ^ (static_cast<uint64_t>(f.width) << 32 | static_cast<uint32_t>(f.height));
    const uint32_t* p = f.pixels.data();
    const size_t n = f.pixels.size();
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint64_t v;
        std::memcpy(&v, p + i, sizeof v);
        h = (h ^ v) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    if (n % 2) h = (h ^ p[n - 1]) * 0x100000001b3ull;
    return h;
}

// Offsets into a cycle at which frames are compared: within and just after each of the
// seven transitions, and in a quiet moment after each, T being the speed's interval.
std::vector<int64_t> offsetsInCycle(int64_t T) {
    const int64_t starts[] = {0, T + 2000, T + 6000, 2 * T + 8000, 3 * T + 10000, 4 * T + 12000, 5 * T + 14000};
    std::vector<int64_t> at;
    for (int64_t s : starts)
        for (int64_t d : {0, 90, 310, 700, 1499, 1600}) at.push_back(s + d);
    return at;
}

struct Speed {
    char code;
    int64_t interval;
};

void PrintTo(const Speed& s, std::ostream* os) { *os << "speed " << s.code; }

class Soak : public ::testing::TestWithParam<Speed> {};

TEST_P(Soak, EveryCycleDrawsTheFirstCyclesFramesAndNothingGrows) {
    const Speed speed = GetParam();
    TempDir dir;
    const char ini[] = {speed.code, '\r', '\n', 0};
    fixtures::writePictureSet(dir, 120, 90, 100, 70, ini, fixtures::Fill::EveryFormat);

    HeadlessPlatform::Options o;
    o.programDirectory = dir.path();
    o.screenWidth = 320;
    o.screenHeight = 240;
    HeadlessPlatform platform(o, ProgramEvents());
    Session& s = platform.start();
    ASSERT_TRUE(s.saverShown());
    ASSERT_EQ(form1(s).TickInterval, speed.interval);

    const int64_t cycle = 5 * speed.interval + 18000;
    const int64_t cycles = 24LL * 3600 * 1000 / cycle;
    const std::vector<int64_t> offsets = offsetsInCycle(speed.interval);
    std::vector<uint64_t> first;
    int64_t firstPresents = 0;
    long residentAfterFirst = 0;
    size_t inUseAfterFirst = 0;
    for (int64_t k = 0; k < cycles; ++k) {
        const int64_t start = 1000 + k * cycle;
        const int64_t presentsBefore = platform.presents;
        for (size_t i = 0; i < offsets.size(); ++i) {
            platform.advanceTo(start + offsets[i]);
            const uint64_t h = hashFrame(s.frame());
            if (k == 0) first.push_back(h);
            else if (h != first[i]) FAIL() << "cycle " << k + 1 << " differs at offset " << offsets[i] << " ms";
        }
        platform.advanceTo(start + cycle - 2001);  // the last moment of step 13
        ASSERT_FALSE(platform.ended);
        ASSERT_EQ(form1(s).Phase, 13) << "cycle " << k + 1;
        platform.advanceTo(start + cycle - 1);
        const int64_t presents = platform.presents - presentsBefore;
        if (k == 0) {
            firstPresents = presents;
            residentAfterFirst = reliability::residentKb();
            inUseAfterFirst = bytesInUse();
        } else {
            ASSERT_EQ(presents, firstPresents) << "cycle " << k + 1 << " presented another number of frames";
        }
    }
    // Warm-up is over after the first cycle; a leak of even a few bytes a cycle would show
    // over hundreds of cycles.
    if (!kMemoryFigures) return;
    const long grown = reliability::residentKb() - residentAfterFirst;
    EXPECT_LT(grown, 512) << "resident memory grew by " << grown << " KiB over " << cycles << " cycles";
    const auto inUse = static_cast<long long>(bytesInUse()) - static_cast<long long>(inUseAfterFirst);
    EXPECT_LT(inUse, 16 * 1024) << "allocated memory grew by " << inUse << " bytes over " << cycles << " cycles";
}

INSTANTIATE_TEST_SUITE_P(Speeds, Soak, ::testing::Values(Speed{'0', 20000}, Speed{'1', 10000}, Speed{'2', 6000}),
                         [](const auto& info) { return std::string("speed_") + info.param.code; });

}  // namespace
}  // namespace zp
