// A frame shrunk to fit a smaller host window: each host pixel averages the frame pixels it
// covers, the rest of the host stays black, and only what the damage touches is redone.
#include <gtest/gtest.h>

#include "ui/fitted_frame.h"

namespace zp::test {
namespace {

Image frameOf(int w, int h, uint32_t (*colour)(int x, int y)) {
    Image f;
    f.width = w;
    f.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f.pixels.push_back(0xFF000000u | colour(x, y));
    return f;
}

uint32_t at(const Image& i, int x, int y) { return i.pixels[static_cast<size_t>(y) * i.width + x] & 0xFFFFFF; }

TEST(FittedFrame, AveragesWhatEachHostPixelCoversAndCentresTheScreen) {
    // 8 x 4 into 4 x 4: half size, 4 x 2, one black row above and below.
    const Image frame = frameOf(8, 4, [](int x, int) -> uint32_t { return x % 2 ? 0xFF0000 : 0x0000FF; });
    FittedFrame fitted(8, 4, 4, 4);
    EXPECT_EQ(fitted.area(), (Rect{0, 1, 4, 2}));
    const Rect whole{0, 0, 8, 4};
    const auto changed = fitted.update(frame, std::span<const Rect>(&whole, 1));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], (Rect{0, 1, 4, 2}));
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(at(fitted.image(), x, 0), 0x000000u);
        EXPECT_EQ(at(fitted.image(), x, 1), 0x800080u);  // red and blue, half each, rounded
        EXPECT_EQ(at(fitted.image(), x, 3), 0x000000u);
    }
}

TEST(FittedFrame, RedoesOnlyWhatTheDamageTouches) {
    Image frame = frameOf(9, 9, [](int, int) -> uint32_t { return 0x102030; });
    FittedFrame fitted(9, 9, 3, 3);
    const Rect whole{0, 0, 9, 9};
    fitted.update(frame, std::span<const Rect>(&whole, 1));
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x) frame.pixels[static_cast<size_t>(y) * 9 + x] = 0xFFFFFFFFu;
    frame.pixels[0] = 0xFFFFFFFFu;  // changed, but not reported as damage: stays as it was
    const Rect middle{4, 4, 1, 1};
    const auto changed = fitted.update(frame, std::span<const Rect>(&middle, 1));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], (Rect{1, 1, 1, 1}));
    EXPECT_EQ(at(fitted.image(), 1, 1), 0xFFFFFFu);
    EXPECT_EQ(at(fitted.image(), 0, 0), 0x102030u);
    // Damage outside the frame changes nothing.
    const Rect outside{20, 20, 5, 5};
    EXPECT_TRUE(fitted.update(frame, std::span<const Rect>(&outside, 1)).empty());
}

}  // namespace
}  // namespace zp::test
