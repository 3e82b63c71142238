// Exit on user input: keys, buttons, the movement check, the pointer count, the unload.
#include <gtest/gtest.h>

#include <cmath>

#include "program/program_events.h"
#include "tests/fixture.h"

namespace zp::test {
namespace {

struct ExitTest : ::testing::Test {
    TempDir dir;
    void SetUp() override { writePictureSet(dir, 300, 200, 100, 80, "2\r\n"); }
};

TEST_F(ExitTest, AKeyOrAButtonOverTheBackgroundEndsAtOnceBeforeAnyMove) {
    for (int kind = 0; kind < 2; ++kind) {
        Saver s(dir);
        s.platform.advanceTo(5000);
        if (kind == 0) s.session.keyDown(65); else s.session.mouseDown(5, 5, 2);
        EXPECT_TRUE(s.platform.ended);
        EXPECT_EQ(s.platform.endedAt, 5000);
        EXPECT_FALSE(s.form().Timer1.Enabled());
        // One hide at start-up, one show at exit: back where it was.
        EXPECT_EQ(s.platform.cursorCount, 0);
        EXPECT_EQ(s.platform.cursorCalls, 2);
        // Nothing more is delivered: no tick, no unload clean-up.
        s.platform.advanceTo(200000);
        s.session.windowClosing();
        s.session.keyDown(66);
        EXPECT_EQ(s.platform.cursorCalls, 2);
        EXPECT_EQ(s.form().Phase, 1);
    }
}

TEST_F(ExitTest, TheFirstMoveOnlyArmsAndTheSamePlaceNeverEnds) {
    Saver s(dir);
    s.session.mouseMove(10, 20);
    EXPECT_EQ(s.form().MouseArmed, 1);
    EXPECT_FLOAT_EQ(s.form().LastMouseX, 10);
    EXPECT_FLOAT_EQ(s.form().LastMouseY, 20);
    for (int i = 0; i < 100; ++i) s.session.mouseMove(10, 20);
    EXPECT_FALSE(s.platform.ended);
}

TEST_F(ExitTest, TheSmallestDifferenceOnOneAxisEnds) {
    for (int axis = 0; axis < 2; ++axis) {
        Saver s(dir);
        s.session.mouseMove(10, 20);
        const float x = axis == 0 ? std::nextafter(10.0f, 11.0f) : 10.0f;
        const float y = axis == 1 ? std::nextafter(20.0f, 19.0f) : 20.0f;
        s.session.mouseMove(x, y);
        EXPECT_TRUE(s.platform.ended) << "axis " << axis;
        EXPECT_EQ(s.platform.cursorCount, 0);
    }
}

TEST_F(ExitTest, APictureAppearingUnderARestingPointerIsNoMovement) {
    Saver s(dir);
    // Rest the pointer where the centre picture will be: (170..470, 140..340).
    s.session.mouseMove(320, 240);
    s.platform.advanceTo(1000);  // step 1 shows the centre under it
    ASSERT_TRUE(s.form().FXImage[0].Visible());
    s.platform.advanceTo(9400);  // step 3, and the centre goes again
    ASSERT_FALSE(s.form().FXImage[0].Visible());
    s.platform.advanceTo(60000);  // the cells, the mask, the next cycle
    EXPECT_FALSE(s.platform.ended);
    EXPECT_EQ(s.form().MouseArmed, 1);
    // It still ends on the first real movement, reported by the picture now under it.
    s.session.mouseMove(321, 240);
    EXPECT_TRUE(s.platform.ended);
}

TEST_F(ExitTest, MovesOverAPictureAreComparedInWindowCoordinates) {
    Saver s(dir);
    s.platform.advanceTo(2000);  // the centre at (170, 140)
    s.session.mouseMove(200, 150);  // arms through FXImage(0)
    EXPECT_FLOAT_EQ(s.form().LastMouseX, 200);
    EXPECT_FLOAT_EQ(s.form().LastMouseY, 150);
    s.session.mouseMove(200, 150);
    EXPECT_FALSE(s.platform.ended);
    s.session.mouseMove(200, 151);
    EXPECT_TRUE(s.platform.ended);
}

TEST_F(ExitTest, AButtonOverAShownPictureDoesNotEnd) {
    Saver s(dir);
    s.platform.advanceTo(2000);
    s.session.mouseDown(320, 240);  // over the centre picture
    EXPECT_FALSE(s.platform.ended);
    s.session.mouseDown(5, 5);  // over the black background
    EXPECT_TRUE(s.platform.ended);
}

TEST_F(ExitTest, ClosingTheWindowRunsTheUnloadCleanUpOnce) {
    Saver s(dir);
    s.platform.advanceTo(3000);
    s.session.windowClosing();
    EXPECT_FALSE(s.form().Timer1.Enabled());
    EXPECT_EQ(s.platform.cursorCount, 0);
    EXPECT_TRUE(s.platform.ended);
    s.platform.advanceTo(30000);
    EXPECT_EQ(s.form().Phase, 1);
}


// A resting pointer over pictures that come and go under it is no movement, wherever the
// surfaces stand: also a block reaching beyond the screen's edges (cells of 500 x 400 on
// 800 x 600 start at -100), at fractional positions as a scaled desktop reports them.
TEST(RestingPointer, NeverEndsTheSaverWhateverComesUnderIt) {
    struct Screen { int w, h; };
    const Screen screens[] = {{800, 600}, {640, 480}, {1366, 768}};
    const float scales[] = {1.0f, 1.25f, 1.5f, 2.0f};
    TempDir dir;
    writePictureSet(dir, 300, 200, 500, 400, "2\r\n");
    for (const Screen& screen : screens) {
        for (const float scale : scales) {
            // The device pixels 15 and 400 across, as logical positions; and 10.3 itself.
            const float at[] = {15 / scale, 400 / scale, 10.3f};
            for (const float x : at) {
                for (const float y : at) {
                    SCOPED_TRACE(testing::Message() << screen.w << "x" << screen.h << " scale " << scale << " at ("
                                                    << x << ", " << y << ")");
                    HeadlessPlatform::Options o;
                    o.programDirectory = dir.str();
                    o.screenWidth = screen.w;
                    o.screenHeight = screen.h;
                    o.twipsPerPixel = 15 / scale;
                    o.frameInterval = 40;
                    HeadlessPlatform platform(o, ProgramEvents());
                    Session& s = platform.start();
                    s.mouseMove(x, y);
                    // A whole cycle at the fast speed and into the next: every picture and
                    // the mask come and go under the pointer.
                    platform.advanceTo(1000 + 44000 + 8000);
                    EXPECT_FALSE(platform.ended) << "ended at " << platform.endedAt << " in step " << form1(s).Phase;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zp::test
