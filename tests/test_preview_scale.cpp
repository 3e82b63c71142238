// A saver window smaller than the screen (a preview) composes at its own size: the same
// screen, each picture shrunk and placed at the scale.
#include <gtest/gtest.h>

#include <cstdint>

#include "program/program_events.h"
#include "tests/fixture.h"

namespace zp::test {
namespace {

HeadlessPlatform::Options at(const TempDir& dir, double scale) {
    HeadlessPlatform::Options o;
    o.programDirectory = dir.str();
    o.argumentText = "/s";
    o.displayScale = scale;
    return o;
}

// The full frame shrunk by a whole factor, each pixel the average of the ones it covers.
Image shrunkBy(const Image& f, int k) {
    Image out;
    out.width = f.width / k;
    out.height = f.height / k;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int dy = 0; dy < k; ++dy)
                for (int dx = 0; dx < k; ++dx)
                    for (int c = 0; c < 3; ++c) sum[c] += (f.row(y * k + dy)[x * k + dx] >> (16 - 8 * c)) & 0xFF;
            const uint32_t n = static_cast<uint32_t>(k * k);
            out.pixels.push_back(0xFF000000u | (sum[0] + n / 2) / n << 16 | (sum[1] + n / 2) / n << 8 |
                                 (sum[2] + n / 2) / n);
        }
    return out;
}

TEST(PreviewScale, ComposesTheScreenAtTheWindowsSize) {
    TempDir dir;
    // 800 x 600; a centre of 120 x 80 at (340, 260), cells of 100 x 60, the block at
    // (300, 240), the mask at (295, 235): every place and size a multiple of 4 but the mask's,
    // which stands 5 px out.
    writePictureSet(dir, 120, 80, 100, 60, "2\r\n");
    HeadlessPlatform full(at(dir, 1), ProgramEvents());
    HeadlessPlatform quarter(at(dir, 0.25), ProgramEvents());
    Session& big = full.start();
    Session& small = quarter.start();
    ASSERT_EQ(small.frame().width, 200);
    ASSERT_EQ(small.frame().height, 150);
    // Picture 0 whole, then the first cells of the block: the shrunk screen, pixel for pixel.
    for (int64_t t : {2500, 14500, 22500}) {
        full.advanceTo(t);
        quarter.advanceTo(t);
        const Image want = shrunkBy(big.frame(), 4);
        EXPECT_EQ(small.frame().pixels, want.pixels) << "at " << t << " ms";
    }
    // The mask, 5 px out at full size, a pixel out here (1.25 rounded down): it covers the
    // block's corner and not the pixel beyond.
    full.advanceTo(46500);
    quarter.advanceTo(46500);
    auto rgb = [&](int x, int y) { return small.frame().row(y)[x] & 0xFFFFFF; };
    EXPECT_EQ(rgb(73, 58), pictureColour(7));
    EXPECT_EQ(rgb(72, 57), 0x000000u);
}

}  // namespace
}  // namespace zp::test
