// Frames: what the compositor draws, what it redraws, and the two effects.
#include <gtest/gtest.h>

#include "tests/fixture.h"
#include "ui/effects.h"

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

TEST_F(FrameTest, OnlyTheChangedRectangleIsRecomposed) {
    Saver s(dir);
    s.platform.advanceTo(13100);  // the top-left cell's transition
    ASSERT_EQ(s.platform.lastDamage.size(), 1u);
    EXPECT_EQ(s.platform.lastDamage[0], (Rect{220, 160, 100, 80}));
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
    timer.attach(&clock);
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
