#include <gtest/gtest.h>

#include <vector>

#include "platform/wayland/scaled_copy.h"

namespace zp::wayland {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;

// A frame whose every pixel differs from every other.
Image numbered(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * h);
    for (int i = 0; i < w * h; ++i) img.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
    return img;
}

struct Scale {
    const char* name;
    int scale120;
};
const Scale kScales[] = {{"1", 120}, {"2", 240}, {"1.5", 180}, {"1.25", 150}, {"3", 360}};

// The buffer a little larger than the frame's scaled size, so black is drawn beside it too.
int bufferSide(int logical, int scale120) { return (logical * scale120 + 60) / 120 + 3; }

TEST(ScaledCopy, EachDevicePixelShowsTheLogicalPixelItLiesOn) {
    const Image frame = numbered(7, 5);
    for (const Scale& s : kScales) {
        SCOPED_TRACE(s.name);
        const int bw = bufferSide(frame.width, s.scale120), bh = bufferSide(frame.height, s.scale120);
        std::vector<uint32_t> buffer(static_cast<size_t>(bw) * bh, 0x12345678u);
        drawScaled(buffer.data(), bw, {0, 0, bw, bh}, &frame, s.scale120);
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) {
                const int lx = x * 120 / s.scale120, ly = y * 120 / s.scale120;
                const uint32_t want = lx < frame.width && ly < frame.height ? frame.row(ly)[lx] : kBlack;
                ASSERT_EQ(buffer[static_cast<size_t>(y) * bw + x], want) << x << "," << y;
            }
    }
}

TEST(ScaledCopy, ARectangleDrawsOnlyItselfAndNoFrameDrawsBlack) {
    const Image frame = numbered(6, 6);
    for (const Scale& s : kScales) {
        SCOPED_TRACE(s.name);
        const int bw = bufferSide(frame.width, s.scale120), bh = bufferSide(frame.height, s.scale120);
        const Rect r = toBufferRect({2, 1, 3, 2}, s.scale120, bw, bh);
        std::vector<uint32_t> buffer(static_cast<size_t>(bw) * bh, 0x12345678u);
        drawScaled(buffer.data(), bw, r, nullptr, s.scale120);
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                ASSERT_EQ(buffer[static_cast<size_t>(y) * bw + x], r.contains(x, y) ? kBlack : 0x12345678u);
    }
}

// The damage reported to the compositor must hold every device pixel that shows a changed
// logical pixel, and no more than the pixels touching it.
TEST(ScaledCopy, TheBufferRectangleHoldsExactlyThePixelsShowingTheChange) {
    const Rect changes[] = {{0, 0, 1, 1}, {2, 1, 3, 2}, {5, 4, 2, 3}, {0, 0, 8, 6}, {7, 5, 5, 5}};
    for (const Scale& s : kScales)
        for (const Rect& c : changes) {
            SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
            const int bw = bufferSide(8, s.scale120), bh = bufferSide(6, s.scale120);
            const Rect r = toBufferRect(c, s.scale120, bw, bh);
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x) {
                    const bool shows = c.contains(x * 120 / s.scale120, y * 120 / s.scale120);
                    if (shows) {
                        ASSERT_TRUE(r.contains(x, y)) << "missed " << x << "," << y;
                    }
                }
            // Not wider than the change's own edges rounded outwards.
            EXPECT_LE(r.w, (c.w * s.scale120 + 119) / 120 + 1);
            EXPECT_LE(r.h, (c.h * s.scale120 + 119) / 120 + 1);
        }
}

}  // namespace
}  // namespace zp::wayland
