// Frames: what the compositor draws, what it redraws, and the two effects.
#include <gtest/gtest.h>

#include "tests/fixture.h"
#include "ui/control_wiring.h"
#include "ui/effects.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zp::test {
namespace {

struct FrameTest : ::testing::Test {
    TempDir dir;
    // 640 x 480; centre 300 x 200 at (170, 140); cells 100 x 80, block at (220, 160).
    void SetUp() override { writePictureSet(dir, 300, 200, 100, 80, "2\r\n"); }
};

TEST_F(FrameTest, ThePicturesStandWhereTheCycleSaysAtTheirTimes) {
    Saver s(dir);
    struct Probe { int64_t at; int x, y; uint32_t rgb; };
    const Probe probes[] = {
        {999, 320, 240, 0x000000},              // before the first tick
        {2500, 320, 240, pictureColour(0)},     // picture 0, complete
        {2500, 170, 140, pictureColour(0)},     // its top-left pixel
        {2500, 169, 140, 0x000000},
        {9290, 320, 240, 0},                    // picture 5 coming over picture 0: checked below
        {10000, 320, 240, 0x000000},            // the centre is gone after step 3
        {14500, 230, 170, pictureColour(1)},    // the top-left cell
        {14500, 330, 170, 0x000000},            // the top-right cell, not yet
        {22500, 330, 170, pictureColour(2)},
        {30500, 230, 250, pictureColour(3)},
        {38500, 330, 250, pictureColour(4)},
        {38500, 230, 170, pictureColour(1)},    // the earlier cells stay
        {38500, 219, 159, 0x000000},            // just outside the block
        {46500, 216, 156, pictureColour(7)},    // the mask, 5 px beyond the block
        {46500, 320, 240, pictureColour(7)},
        {46500, 214, 154, 0x000000},
        {49000, 216, 156, 0x000000},            // the next cycle hid the mask
        {50500, 320, 240, pictureColour(0)},    // and the centre is back
    };
    for (const auto& p : probes) {
        s.platform.advanceTo(p.at);
        if (p.at == 9290) continue;
        EXPECT_EQ(s.pixel(p.x, p.y), p.rgb) << "at " << p.at << " (" << p.x << ", " << p.y << ")";
    }
}

TEST_F(FrameTest, ATransitionMixesTheOldAndTheNewPicture) {
    Saver s(dir);
    struct Count { int old = 0, fresh = 0, mixed = 0; };
    auto count = [&] {
        Count c;
        for (int y = 140; y < 340; ++y)
            for (int x = 170; x < 470; ++x) {
                const uint32_t p = s.pixel(x, y);
                if (p == pictureColour(0)) ++c.old;
                else if (p == pictureColour(5)) ++c.fresh;
                else ++c.mixed;
            }
        return c;
    };
    // Picture 5 dissolves over picture 0 from 9000 to 9300.
    s.platform.advanceTo(9060);
    const Count early = count();
    EXPECT_GT(early.old, 0);
    EXPECT_GT(early.mixed, 0);
    s.platform.advanceTo(9250);
    const Count late = count();
    EXPECT_GT(late.fresh, 0);
    EXPECT_LT(late.old, early.old);
    // Outside the picture nothing changed.
    EXPECT_EQ(s.pixel(100, 100), 0u);
}

TEST_F(FrameTest, NothingIsRedrawnBetweenTransitions) {
    Saver s(dir);
    s.platform.advanceTo(3000);
    // The platform is not woken before the step-2 tick.
    EXPECT_EQ(s.platform.pendingWake(), 7000);
    const int64_t presents = s.platform.presents;
    // 3000 .. 9000: picture 0 stands still until step 3.
    for (int64_t t = 3000; t < 9000; t += 250) s.platform.advanceTo(t);
    EXPECT_EQ(s.platform.presents, presents);
}

TEST_F(FrameTest, OnlyWhatChangedIsPresented) {
    Saver s(dir);
    // The top-left cell at (220, 160), 100 x 80, from 13000: after its first frame, each one
    // presents only parts of the cell where the coverage moved, and every changed pixel lies
    // in what is presented.
    s.platform.advanceTo(13000);
    int64_t presented = 0;
    for (int64_t t = 13016; t < 14000; t += 16) {
        const Pixels before = s.session.frame().pixels;
        s.platform.advanceTo(t);
        const Image& now = s.session.frame();
        for (const Rect& r : s.platform.lastDamage) {
            ASSERT_FALSE(intersect(r, {220, 160, 100, 80}) != r) << "at " << t;
            presented += int64_t{r.w} * r.h;
        }
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i] == now.pixels[i]) continue;
            const int x = static_cast<int>(i % now.width), y = static_cast<int>(i / now.width);
            ASSERT_TRUE(std::any_of(s.platform.lastDamage.begin(), s.platform.lastDamage.end(),
                                    [&](const Rect& r) { return !intersect(r, {x, y, 1, 1}).empty(); }))
                << "(" << x << ", " << y << ") changed at " << t << " but was not presented";
        }
    }
    // The tiles open along a diagonal: much of the cell stands still in most frames (the
    // whole cell every frame would be 61 of it).
    EXPECT_LT(presented, int64_t{100} * 80 * 61 * 3 / 4);
}

TEST(Effects, EveryPixelGoesFromNoneToAllInOrder) {
    for (int effect : {35, 39, 7}) {
        FxSettings s;
        for (auto [n, v] : {std::pair{5, effect}, {6, effect == 39 ? 1 : 30}, {7, 20}, {10, 10}, {11, 5}})
            setFxSetting(s, n, v);
        const RevealMap m = planReveal(s, 97, 61);
        uint8_t cover[256];
        coverageAt(m, 0.0, cover);
        for (uint8_t r : m.rank) ASSERT_EQ(cover[r], 0) << "effect " << effect;
        coverageAt(m, 1.0, cover);
        for (uint8_t r : m.rank) ASSERT_EQ(cover[r], 255) << "effect " << effect;
        // Coverage never falls back as the transition goes on.
        uint8_t before[256];
        coverageAt(m, 0.0, before);
        for (double u = 0.05; u <= 1.0; u += 0.05) {
            coverageAt(m, u, cover);
            for (int r = 0; r < 256; ++r) ASSERT_GE(cover[r], before[r]);
            std::copy(cover, cover + 256, before);
        }
    }
}

// The ranks of both effects written the plain way, one pixel at a time with the C
// library's rounding and hypot: the built maps must be these, byte for byte.
uint8_t referenceRank(float start, float ramp) {
    const float span = 1.0f - ramp;
    const float r = span > 0 ? start / span : 0.0f;
    return static_cast<uint8_t>(std::lround(std::clamp(r, 0.0f, 1.0f) * 255.0f));
}

std::vector<uint8_t> referenceRanks(const FxSettings& s, int w, int h, float ramp) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float start;
            if (s[5] == 39) {
                const int grain = std::max<int>(1, s[6]);
                const float weight = std::clamp(static_cast<float>(s[10]) / 20.0f, 0.0f, 1.0f);
                const float cx = w / 2.0f, cy = h / 2.0f;
                const float reach = std::max(1.0f, std::hypot(cx, cy));
                uint32_t n = static_cast<uint32_t>(x / grain) * 0x8da6b343u ^ static_cast<uint32_t>(y / grain) * 0xd8163841u;
                n ^= n >> 15; n *= 0x2c1b3c6du; n ^= n >> 12; n *= 0x297a2d39u; n ^= n >> 15;
                const float noise = static_cast<float>(n >> 8) / static_cast<float>(1u << 24);
                const float radial = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / reach;
                start = (weight * radial + (1.0f - weight) * noise) * (1.0f - ramp);
            } else {
                const int tile = std::max<int>(1, s[6]);
                const float half = tile / 2.0f, soft = static_cast<float>(std::max<int>(0, s[10]));
                const float slice = 1.0f / static_cast<float>(std::max<int>(1, s[11]));
                const int last = std::max(1, (w + tile - 1) / tile + (h + tile - 1) / tile - 2);
                const int tx = x / tile, ty = y / tile;
                const float dx = std::fabs(x + 0.5f - (tx * tile + half)), dy = std::fabs(y + 0.5f - (ty * tile + half));
                start = static_cast<float>(tx + ty) / last * (1.0f - slice) + std::max(dx, dy) / (half + soft) * slice;
            }
            out[static_cast<size_t>(y) * w + x] = referenceRank(start, ramp);
        }
    return out;
}

TEST(Effects, MapsHoldTheRanksOfTheirFormulasAtEverySize) {
    struct Case { int effect, granularity, softness, overlap, w, h; };
    const Case cases[] = {
        {39, 1, 10, 5, 3200, 1800},  // the centre pair at 3840 x 2160: built in bands
        {39, 1, 10, 5, 1, 1},
        {39, 3, 7, 2, 1001, 643},    // bands of unequal height, grain cells cut at the edges
        {39, 2, 25, 0, 97, 61},      // weight and ramp at their limits
        {35, 30, 10, 5, 1800, 1013},
        {35, 30, 10, 5, 29, 1},
        {35, 7, 0, 1, 645, 1201},    // hard edges, one diagonal at a time
        {7, 30, 10, 5, 333, 222},    // unknown: drawn as 35
    };
    for (const Case& c : cases) {
        FxSettings s;
        for (auto [n, v] : {std::pair{5, c.effect}, {6, c.granularity}, {7, 20}, {10, c.softness}, {11, c.overlap}})
            setFxSetting(s, n, v);
        const RevealMap m = planReveal(s, c.w, c.h);
        FxSettings asTiles = s;
        if (c.effect != 39) setFxSetting(asTiles, 5, 35);
        ASSERT_EQ(m.rank, referenceRanks(asTiles, c.w, c.h, m.ramp)) << "effect " << c.effect << " at " << c.w << "x" << c.h;
    }
}

TEST(Effects, ControlsThatShareAMapHaveTheSameRanks) {
    FxSettings base;
    for (auto [n, v] : {std::pair{5, 35}, {6, 30}, {7, 20}, {10, 10}, {11, 5}}) setFxSetting(base, n, v);
    struct Case { int setting, value; bool same; };
    const Case cases[] = {
        {7, 6, true}, {30, 0x123456, true}, {1, 1, true},  // the length, a colour, a flag
        {5, 7, true},                                        // an unknown effect draws as 35
        {5, 39, false}, {6, 16, false}, {10, 0, false}, {11, 2, false},
    };
    const RevealMap m = planReveal(base, 131, 77);
    for (const Case& c : cases) {
        FxSettings other = base;
        setFxSetting(other, c.setting, c.value);
        EXPECT_EQ(sameReveal(base, other), c.same) << "setting " << c.setting;
        const RevealMap o = planReveal(other, 131, 77);
        if (c.same) EXPECT_TRUE(o.rank == m.rank && o.ramp == m.ramp) << "setting " << c.setting;
        else EXPECT_FALSE(o.rank == m.rank && o.ramp == m.ramp) << "setting " << c.setting;
    }
}

TEST(Effects, LengthsStayWithinTheirBounds) {
    struct Case { int setting7, ms; };
    for (auto c : {Case{20, 1000}, Case{6, 300}, Case{0, 300}, Case{1, 300}, Case{30, 1500}, Case{1000, 1500}, Case{-4, 300}}) {
        FxSettings s;
        setFxSetting(s, 7, c.setting7);
        EXPECT_EQ(transitionDurationMs(s), c.ms) << c.setting7;
    }
}

TEST(Effects, SettingsKeepTheirStoredWidths) {
    FxSettings s;
    setFxSetting(s, 5, 300);      // 8-bit
    setFxSetting(s, 6, 70000);    // 16-bit signed
    setFxSetting(s, 2, 5);        // flag
    setFxSetting(s, 15, 0x1808080);  // colour, 24 bits
    EXPECT_EQ(s[5], 300 & 0xFF);
    EXPECT_EQ(s[6], static_cast<int16_t>(70000));
    EXPECT_EQ(s[2], 1);
    EXPECT_EQ(s[15], 0x808080);
}

TEST(Timer, AssigningTheIntervalRestartsTheCountdown) {
    struct Clock : EventClock {
        int64_t t = 0;
        int64_t eventTime() const override { return t; }
    } clock;
    Timer timer(1000);
    ControlWiring::attach(timer, &clock);
    timer.setEnabled(true);
    EXPECT_EQ(*timer.due(), 1000);
    clock.t = 700;
    timer.setInterval(1000);
    EXPECT_EQ(*timer.due(), 1700);
    timer.setInterval(0);
    EXPECT_FALSE(timer.due());
    timer.setInterval(50);
    timer.setEnabled(false);
    EXPECT_FALSE(timer.due());
}

}  // namespace
}  // namespace zp::test
