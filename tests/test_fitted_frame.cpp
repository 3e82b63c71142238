// The saver's frame shrunk into a preview's window.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui/fitted_frame.h"

namespace zp {
namespace {

Image filled(int w, int h, uint32_t pixel) {
    Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<size_t>(w) * h, pixel);
    return image;
}

TEST(FittedFrame, KeepsTheWholeFrameInViewCentred) {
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

TEST(FittedFrame, AveragesWhatEachPixelCoversAndRedoesOnlyTheDamage) {
    // 8 x 4 into 4 x 2: each host pixel covers 2 x 2 frame pixels.
    Image frame = filled(8, 4, 0xFF000000u);
    FittedFrame fitted(8, 4, 4, 2);
    const Rect whole{0, 0, 8, 4};
    fitted.update(frame, std::span(&whole, 1));
    // One white and three black frame pixels make a quarter grey.
    frame.pixels[0] = 0xFFFFFFFFu;
    // A change outside the damage is not looked at.
    frame.pixels[7] = 0xFFFFFFFFu;
    const Rect corner{0, 0, 1, 1};
    const auto changed = fitted.update(frame, std::span(&corner, 1));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], (Rect{0, 0, 1, 1}));
    EXPECT_EQ(fitted.image().pixels[0], 0xFF404040u);  // (255 + 3 * 0) / 4, rounded
    EXPECT_EQ(fitted.image().pixels[3], 0xFF000000u);
}

}  // namespace
}  // namespace zp
