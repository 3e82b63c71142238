// Photographs scaled to the size they are shown at: the sizes a box gives, the filter
// against the function a picture samples, aliasing, and the loader's decode for a box
// (reduced while decoding, larger files let through, the budget charged for what is kept).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/codecs/picture_codecs.h"
#include "platform/codecs/picture_encoders.h"
#include "tests/fixture.h"
#include "ui/image_loader.h"
#include "ui/pictures/fitted_picture.h"
#include "ui/pictures/resample.h"

namespace zp::test {

namespace {

// A picture whose every channel samples f at the pixel's centre.
Image sampled(int w, int h, const std::function<double(double x, double y)>& f) {
    Image image;
    image.width = w;
    image.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto v = static_cast<uint32_t>(std::clamp(std::lround(f(x + 0.5, y + 0.5)), 0L, 255L));
            image.pixels.push_back(0xFF000000u | v << 16 | v << 8 | v);
        }
    return image;
}

int channel(const Image& image, int x, int y) { return static_cast<int>(image.row(y)[x] & 0xFF); }

}  // namespace

TEST(Resample, SizesInTheBox) {
    struct Case {
        int w, h;
        PictureBox box;
        int wantW, wantH;
    };
    const Case cases[] = {
        {6000, 4000, {864, 540, BoxFit::Whole}, 810, 540},   // landscape, the height meets the box first
        {4000, 6000, {864, 540, BoxFit::Whole}, 360, 540},   // portrait
        {1600, 900, {864, 540, BoxFit::Whole}, 864, 486},    // wider than the box
        {640, 480, {864, 540, BoxFit::Whole}, 720, 540},     // smaller: enlarged to meet it
        {4000, 6000, {648, 486, BoxFit::Fill}, 648, 486},    // filled: the box whatever the picture
        {30000, 1, {800, 600, BoxFit::Whole}, 800, 1},       // never less than a pixel
        {300, 200, {}, 300, 200},                            // no box: as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const FittedSize size = fittedSize(c.w, c.h, c.box);
        EXPECT_EQ(size.width, c.wantW);
        EXPECT_EQ(size.height, c.wantH);
    }
    // Filled, the middle part of the box's proportions is shown.
    const SourceWindow wide = shownWindow(6000, 4000, {648, 486, BoxFit::Fill});
    EXPECT_NEAR(wide.width, 4000 * 648.0 / 486, 1e-6);
    EXPECT_NEAR(wide.x, (6000 - wide.width) / 2, 1e-6);
    EXPECT_EQ(wide.y, 0);
    const SourceWindow tall = shownWindow(4000, 6000, {648, 486, BoxFit::Fill});
    EXPECT_NEAR(tall.height, 4000 * 486.0 / 648, 1e-6);
    EXPECT_NEAR(tall.y, (6000 - tall.height) / 2, 1e-6);
}

// A smooth picture (far below what the smaller size can hold) scaled to the box, whole or
// filled, down or up: each pixel is the function at that pixel's centre, so the scaling
// is neither shifted nor stretched, and the crop is the box's middle.
TEST(Resample, FollowsThePictureItSamples) {
    struct Case {
        const char* name;
        int w, h;
        PictureBox box;
    };
    const Case cases[] = {
        {"landscape, whole, down 3.7", 1110, 740, {300, 300, BoxFit::Whole}},
        {"portrait, whole, down 5", 500, 900, {100, 180, BoxFit::Whole}},
        {"landscape, filled, down", 1200, 600, {200, 150, BoxFit::Fill}},
        {"portrait, filled, down", 600, 1200, {200, 150, BoxFit::Fill}},
        {"portrait, filled, down 8 (averaged in blocks first)", 800, 1600, {100, 75, BoxFit::Fill}},
        {"whole, up 2.5", 120, 80, {300, 300, BoxFit::Whole}},
        {"filled, up", 100, 100, {250, 125, BoxFit::Fill}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Waves 20 pixels long as shown (12 where the picture is enlarged): steep enough that
        // a shift of a fraction of a pixel shows, smooth enough for the filter to keep.
        const FittedSize size = fittedSize(c.w, c.h, c.box);
        const SourceWindow window = shownWindow(c.w, c.h, c.box);
        const double period = std::max(20 * window.width / size.width, 12.0);
        const auto f = [&](double x, double y) {
            return 128 + 50 * std::sin(x / period * 6.2832) + 40 * std::cos(y / period * 6.2832 + 1);
        };
        const Image from = sampled(c.w, c.h, f);
        const Image out = fittedToBox(from, c.box);
        ASSERT_EQ(out.width, size.width);
        ASSERT_EQ(out.height, size.height);
        int worst = 0;
        // The edges lack part of the filter's taps (three picture pixels each way).
        const int edge = static_cast<int>(std::ceil(3 * std::max(1.0, size.width / window.width))) + 1;
        for (int y = edge; y < out.height - edge; ++y)
            for (int x = edge; x < out.width - edge; ++x) {
                const double sx = window.x + (x + 0.5) * window.width / out.width;
                const double sy = window.y + (y + 0.5) * window.height / out.height;
                worst = std::max(worst, std::abs(channel(out, x, y) - static_cast<int>(std::lround(f(sx, sy)))));
            }
        EXPECT_LE(worst, 3);
    }
}

// Detail finer than the smaller size can hold averages out instead of folding into
// patterns: a one-pixel checkerboard and stripes three pixels apart turn grey, and one
// colour stays exactly that colour.
TEST(Resample, FineDetailTurnsGreyWithoutPatterns) {
    struct Case {
        const char* name;
        std::function<double(double, double)> f;
        int want, tolerance;
    };
    const Case cases[] = {
        {"checkerboard", [](double x, double y) { return ((int(x) + int(y)) % 2) * 255.0; }, 128, 3},
        {"stripes", [](double x, double) { return int(x) % 3 == 0 ? 255.0 : 0.0; }, 85, 4},
        {"one colour", [](double, double) { return 77.0; }, 77, 0},
    };
    for (const Case& c : cases)
        for (const PictureBox& box : {PictureBox{269, 269, BoxFit::Whole}, PictureBox{150, 100, BoxFit::Fill}}) {
            SCOPED_TRACE(c.name);
            const Image out = fittedToBox(sampled(997, 601, c.f), box);
            ASSERT_GT(out.width, 0);
            for (int y = 3; y < out.height - 3; ++y)
                for (int x = 3; x < out.width - 3; ++x)
                    ASSERT_NEAR(channel(out, x, y), c.want, c.tolerance) << "at " << x << ", " << y;
        }
}

// A JPEG decoded for a box comes from the library reduced, to no less than twice the size
// shown; one wider than a picture may be is let through when reduced; and the loader keeps
// the picture at its size in the box, charging the budget for that alone.
TEST(Resample, JpegsAreDecodedReducedForTheirBox) {
    struct Recording final : PictureSink {
        PictureBox wanted;
        int width = 0, height = 0;
        Image image;
        PictureBox box() const override { return wanted; }
        uint32_t* pixelsFor(int w, int h) override {
            width = w;
            height = h;
            image.pixels.resize(static_cast<size_t>(w) * h);
            return image.pixels.data();
        }
    };
    const Image gradient = sampled(1600, 1200, [](double x, double y) { return x / 8 + y / 12; });
    const std::vector<uint8_t> jpeg = encodeJpeg(gradient.pixels, 1600, 1200, 90);
    struct Case {
        PictureBox box;
        int wantW, wantH;
    };
    for (const Case& c : {Case{{200, 150, BoxFit::Whole}, 400, 300}, Case{{100, 100, BoxFit::Fill}, 400, 300},
                          Case{{700, 500, BoxFit::Whole}, 1400, 1050}, Case{{}, 1600, 1200}}) {
        SCOPED_TRACE(std::to_string(c.box.width) + " x " + std::to_string(c.box.height));
        Recording sink;
        sink.wanted = c.box;
        const auto file = memoryPictureFile(jpeg);
        ASSERT_TRUE(decodePicture(*file, sink));
        EXPECT_EQ(sink.width, c.wantW);
        EXPECT_EQ(sink.height, c.wantH);
    }

    const int wide = kMaxImageSide + 3000;
    const std::vector<uint32_t> strip(static_cast<size_t>(wide) * 16, 0x336699);
    const std::vector<uint8_t> wideJpeg = encodeJpeg(strip, wide, 16, 80);
    EXPECT_EQ(decodeImage(wideJpeg).width, 0);
    const Image reduced = decodeFitted(decodePicture, wideJpeg, {1000, 1000, BoxFit::Whole});
    EXPECT_EQ(reduced.width, 1000);
    EXPECT_EQ(reduced.height, 1);

    TempDir dir;
    const std::string path = (dir / "photo.jpg").string();
    ASSERT_TRUE(writePictureFile(path, jpeg));
    PictureBudget budget(64LL * 1024 * 1024);
    const Picture kept = loadPicture(decodePicture, path, budget, {300, 300, BoxFit::Whole});
    ASSERT_EQ(kept->width, 300);
    ASSERT_EQ(kept->height, 225);
    EXPECT_FALSE(budget.take(budget.total() - 300 * 225 * 4 + 1));
    EXPECT_TRUE(budget.take(budget.total() - 300 * 225 * 4));
}

}  // namespace zp::test
