// Short of memory after the window is up: what the budget refuses (and what an allocation
// cannot get) costs a transition its effect or its copy, never the saver.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "program/program_events.h"
#include "tests/fixture.h"

namespace zp::test {
namespace {

constexpr int kW = 640, kH = 480;
constexpr int64_t kFrameBytes = int64_t{kW} * kH * 4;

// Every frame of a whole cycle at 16 ms, hashed, with the budget given, and how it ended.
struct CycleRun {
    std::vector<uint64_t> frames;
    std::vector<int64_t> doneAt;
    int ended = -1;
    bool shown = false;
};

CycleRun runWith(const TempDir& dir, std::shared_ptr<PictureBudget> budget) {
    HeadlessPlatform::Options o;
    o.programDirectory = dir.str();
    o.screenWidth = kW;
    o.screenHeight = kH;
    o.frameInterval = 16;
    o.budget = std::move(budget);
    HeadlessPlatform platform(o, ProgramEvents());
    Session& session = platform.start();
    CycleRun run;
    run.shown = platform.saverWindow.has_value();
    for (int64_t t = 0; t <= 48000 + 1000 && !platform.ended; t += 16) {
        platform.advanceTo(t);
        uint64_t h = 1469598103934665603ull;
        for (uint32_t p : session.frame().pixels) h = (h ^ p) * 1099511628211ull;
        run.frames.push_back(h);
    }
    run.ended = platform.ended ? platform.exitStatus : -1;
    return run;
}

struct MemoryBudgetTest : ::testing::Test {
    TempDir dir;
    // Centre 300 x 200, cells 100 x 80: maps of 60 000 and 8 000 bytes, copies 240 000 and 32 000.
    void SetUp() override { writePictureSet(dir, 300, 200, 100, 80, "2\r\n"); }
};

TEST_F(MemoryBudgetTest, WithoutRoomForTheCopiesBeneathEveryFrameIsTheSame) {
    const CycleRun ample = runWith(dir, nullptr);
    // Room for the frame and the maps, not for one copy of what lies beneath a transition:
    // each frame is composed from the bottom up instead, to the same pixels.
    const CycleRun tight = runWith(dir, std::make_shared<PictureBudget>(kPictureBudgetBytes, kFrameBytes + 200000));
    ASSERT_EQ(ample.ended, -1);
    ASSERT_EQ(tight.ended, -1);
    EXPECT_EQ(tight.frames, ample.frames);
}

TEST_F(MemoryBudgetTest, WithoutRoomForAMapThePictureShowsWholeAndTheCycleGoesOn) {
    // Room for the frame alone: no transition has its map.
    HeadlessPlatform::Options o;
    o.programDirectory = dir.str();
    o.screenWidth = kW;
    o.screenHeight = kH;
    o.frameInterval = 16;
    o.budget = std::make_shared<PictureBudget>(kPictureBudgetBytes, kFrameBytes);
    HeadlessPlatform platform(o, ProgramEvents());
    Session& session = platform.start();
    auto pixel = [&](int x, int y) { return session.frame().pixels[static_cast<size_t>(y) * kW + x] & 0xFFFFFF; };
    // Each step's picture is whole on its first frame (with its effect, none of it shows
    // yet), nothing is presented while it lasts, and the next step comes on time.
    struct Step { int64_t at; int x, y; uint32_t rgb; };
    const Step steps[] = {
        {1000, 320, 240, pictureColour(0)}, {9000, 320, 240, pictureColour(5)},
        {13000, 230, 170, pictureColour(1)}, {21000, 330, 170, pictureColour(2)},
        {29000, 230, 250, pictureColour(3)}, {37000, 330, 250, pictureColour(4)},
        {45000, 320, 240, pictureColour(7)}, {49000, 320, 240, pictureColour(0)},
    };
    for (const Step& s : steps) {
        platform.advanceTo(s.at);
        EXPECT_EQ(pixel(s.x, s.y), s.rgb) << "at " << s.at;
        const int64_t presents = platform.presents;
        platform.advanceTo(s.at + 250);
        EXPECT_EQ(platform.presents, presents) << "frames presented during the transition at " << s.at;
        EXPECT_TRUE(session.transitionRunning()) << "the transition at " << s.at << " ended early";
        EXPECT_EQ(pixel(s.x, s.y), s.rgb) << "during " << s.at;
    }
    EXPECT_FALSE(platform.ended);
}

TEST_F(MemoryBudgetTest, WithoutRoomForTheFrameItEndsBeforeAnyWindow) {
    const CycleRun refused = runWith(dir, std::make_shared<PictureBudget>(kPictureBudgetBytes, kFrameBytes - 4));
    EXPECT_FALSE(refused.shown);
    EXPECT_EQ(refused.ended, 1);
}

TEST(PictureBudgetShares, PicturesAndWhatIsMadeForTheScreenEachKeepTheirBound) {
    PictureBudget b(100, 50);
    EXPECT_TRUE(b.take(80));
    EXPECT_FALSE(b.take(30));               // past the pictures' 100
    EXPECT_TRUE(b.takeForScreen(50));       // the screen's 50 untouched by them
    EXPECT_FALSE(b.takeForScreen(1));
    b.giveBackForScreen(50);
    {
        ScreenCharge c;
        EXPECT_TRUE(c.take(&b, 40));
        EXPECT_FALSE(c.take(&b, 60));       // a new take gives the old share back first
        EXPECT_TRUE(c.take(&b, 45));
        ScreenCharge moved = std::move(c);  // given back once, by the one that holds it
        EXPECT_FALSE(b.takeForScreen(6));
    }
    EXPECT_TRUE(b.takeForScreen(50));
    ScreenCharge none;
    EXPECT_TRUE(none.take(nullptr, int64_t{1} << 60));  // no budget: nothing to refuse
}

}  // namespace
}  // namespace zp::test
