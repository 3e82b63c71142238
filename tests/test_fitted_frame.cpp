// Where the saver's frame lies, shrunk into a preview's window (the averaging and the
// damage: tests/qt/fitted_frame_test.cpp).
#include <gtest/gtest.h>

#include "ui/fitted_frame.h"

namespace zp {
namespace {

TEST(FittedFrameArea, KeepsTheWholeFrameInViewCentred) {
    const struct {
        int frameW, frameH, hostW, hostH;
        Rect area;
    } cases[] = {
        {800, 600, 320, 240, {0, 0, 320, 240}},       // the same shape
        {1920, 1080, 152, 112, {0, 13, 152, 86}},     // wider than the host: black above and below
        {1024, 1280, 152, 112, {31, 0, 90, 112}},     // taller: black at the sides
        {640, 480, 1280, 960, {320, 240, 640, 480}},  // never enlarged
    };
    for (const auto& c : cases) {
        const FittedFrame fitted(c.frameW, c.frameH, c.hostW, c.hostH);
        EXPECT_EQ(fitted.area(), c.area) << c.frameW << "x" << c.frameH << " in " << c.hostW << "x" << c.hostH;
        EXPECT_EQ(fitted.image().width, c.hostW);
        EXPECT_EQ(fitted.image().height, c.hostH);
    }
}

}  // namespace
}  // namespace zp
