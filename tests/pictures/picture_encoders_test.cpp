// The tools' and fixtures' picture writers, read back by the saver's own decoder: PNG, BMP
// and GIF give back every pixel, JPEG close to it; sizes that do not match are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/codecs/picture_codecs.h"
#include "platform/codecs/picture_encoders.h"

namespace zp::test {

namespace {

std::vector<uint32_t> pattern(int w, int h) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(((x * 37 + y) & 0xFF) << 16 | ((y * 53 + x * 3) & 0xFF) << 8 | ((x ^ y) * 29 & 0xFF));
    return pixels;
}

int largestChannelDifference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

}  // namespace

TEST(PictureEncoders, TheDecoderReadsBackWhatWasWritten) {
    struct Case {
        const char* format;
        int w, h;
        int tolerance;  // per channel
    };
    // Odd widths leave BMP rows padded; 1 x 1 and one long row are the edges of the layout.
    const Case cases[] = {{"png", 13, 7, 0}, {"png", 1, 1, 0}, {"png", 300, 1, 0}, {"bmp", 13, 7, 0}, {"bmp", 1, 1, 0},
                          {"bmp", 2, 3, 0},  {"jpeg", 16, 16, 2}, {"jpeg", 21, 11, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.w) + " x " + std::to_string(c.h));
        // JPEG is measured on one flat colour, which quality 100 keeps within the rounding of its
        // colour conversion.
        const std::vector<uint32_t> pixels =
            c.format == std::string("jpeg") ? std::vector<uint32_t>(size_t(c.w) * c.h, 0x3366CC) : pattern(c.w, c.h);
        const std::vector<uint8_t> bytes = c.format == std::string("png")   ? encodePng(pixels, c.w, c.h)
                                           : c.format == std::string("bmp") ? encodeBmp(pixels, c.w, c.h)
                                                                            : encodeJpeg(pixels, c.w, c.h, 100);
        const Image image = decodeImage(bytes);
        ASSERT_EQ(image.width, c.w);
        ASSERT_EQ(image.height, c.h);
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_LE(largestChannelDifference(image.pixels[i], pixels[i]), c.tolerance) << "pixel " << i;
    }
}

TEST(PictureEncoders, GifKeepsEachPixelsPaletteColour) {
    // Three colours: the table is padded to four with black, which no pixel uses.
    const std::vector<uint32_t> palette = {0xE04030, 0x30A050, 0x4060E0};
    for (auto [w, h] : {std::pair{17, 9}, std::pair{1, 1}, std::pair{200, 3}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        std::vector<uint8_t> indices;
        for (int i = 0; i < w * h; ++i) indices.push_back(static_cast<uint8_t>((i * 7 + i / w) % 3));
        const Image image = decodeImage(encodeGif(indices, w, h, palette));
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        for (size_t i = 0; i < indices.size(); ++i) ASSERT_EQ(image.pixels[i], 0xFF000000u | palette[indices[i]]) << "pixel " << i;
    }
}

TEST(PictureEncoders, RefuseWhatTheyCannotWrite) {
    const std::vector<uint32_t> six(6, 0x123456);
    EXPECT_TRUE(encodePng(six, 2, 2).empty());  // more pixels than the size
    EXPECT_TRUE(encodeBmp(six, 4, 2).empty());  // fewer
    EXPECT_TRUE(encodeJpeg(six, 0, 6, 90).empty());
    EXPECT_TRUE(encodePng({}, 0, 0).empty());
    const std::vector<uint8_t> indices = {0, 1, 2, 3};
    EXPECT_TRUE(encodeGif(indices, 2, 2, std::vector<uint32_t>{0, 1, 2}).empty());  // index past the palette
    EXPECT_TRUE(encodeGif(indices, 2, 2, std::vector<uint32_t>(257, 0)).empty());
    EXPECT_FALSE(writePictureFile("/nonexistent-directory/x.png", encodePng(six, 3, 2)));
}

}  // namespace zp::test
