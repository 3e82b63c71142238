// A screen (or host window) that changes size while the saver runs: the session lays the
// controls out again and draws the whole frame at the new size, as if it had started there.
#include <gtest/gtest.h>

#include <cstdint>

#include "program/program_events.h"
#include "tests/fixture.h"

namespace zp::test {
namespace {

HeadlessPlatform::Options sized(const TempDir& dir, int width, int height) {
    HeadlessPlatform::Options o;
    o.programDirectory = dir.str();
    o.argumentText = "/s";
    o.screenWidth = width;
    o.screenHeight = height;
    return o;
}

TEST(ScreenResize, LaysOutAndDrawsAsASessionStartedAtTheNewSize) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 100, 60, "2\r\n");
    struct Case {
        int64_t at;  // when the screen changes size: before the first picture, on it, mid-block
        int width, height;
    };
    const Case cases[] = {{500, 1024, 768}, {2500, 640, 480}, {15000, 1024, 768}, {15000, 333, 251}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.at << " ms");
        HeadlessPlatform resized(sized(dir, 800, 600), ProgramEvents());
        HeadlessPlatform fresh(sized(dir, c.width, c.height), ProgramEvents());
        Session& s = resized.start();
        Session& want = fresh.start();
        resized.advanceTo(c.at);
        fresh.advanceTo(c.at);
        const int64_t framesBefore = s.framesPresented();
        resized.resizeScreen(c.width, c.height);
        EXPECT_GT(s.framesPresented(), framesBefore) << "nothing drawn at the new size";
        ASSERT_TRUE(resized.saverWindow);
        EXPECT_EQ(resized.saverWindow->width, c.width);
        EXPECT_EQ(resized.saverWindow->height, c.height);
        for (int64_t t : {c.at, int64_t{22500}, int64_t{46500}}) {
            resized.advanceTo(t);
            fresh.advanceTo(t);
            ASSERT_EQ(s.frame().width, c.width);
            ASSERT_EQ(s.frame().height, c.height);
            EXPECT_TRUE(s.frame().pixels == want.frame().pixels) << "frames differ at " << t << " ms";
        }
        EXPECT_FALSE(s.ended());
        s.keyDown('X');
        EXPECT_TRUE(s.ended()) << "a key no longer ends the saver";
    }
}

}  // namespace
}  // namespace zp::test
