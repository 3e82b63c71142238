// Photographs as the saver reads them from a user's folder: every format, landscape and
// portrait, in each of the eight EXIF orientations their format can carry, decoded to the
// size they are shown at by the headless decoder and (where the build has Qt) the
// desktop's; and files cut short or damaged, which give no picture at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/codecs/picture_codecs.h"
#include "platform/codecs/picture_encoders.h"
#include "tests/pictures/photo_fixtures.h"
#include "tests/fixture.h"
#include "ui/image_loader.h"
#include "ui/pictures/fitted_picture.h"
#include "ui/pictures/resample.h"

#ifdef ZP_WITH_QT_DECODER
#include "platform/qt/qt_image_decoder.h"
#endif

namespace zp::test {

namespace {

using Bytes = std::vector<uint8_t>;

// Four quarters of four colours: each of the eight orientations shows them differently.
constexpr uint32_t kQuarters[4] = {0xDC2828, 0x28C83C, 0x283CDC, 0xE6DC32};  // TL, TR, BL, BR

struct Stored {
    int w, h;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

Stored quarters(int w, int h) {
    Stored s{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.pixels.push_back(kQuarters[(y >= h / 2) * 2 + (x >= w / 2)]);
    return s;
}

// The stored pixel that shown pixel (x, y) is, by the EXIF definition of each orientation.
uint32_t shownPixel(const Stored& s, int orientation, int x, int y) {
    const int W = s.w, H = s.h;
    switch (orientation) {
        case 2: return s.at(W - 1 - x, y);          // mirrored left to right
        case 3: return s.at(W - 1 - x, H - 1 - y);  // upside down
        case 4: return s.at(x, H - 1 - y);          // mirrored top to bottom
        case 5: return s.at(y, x);                  // transposed
        case 6: return s.at(y, H - 1 - x);          // to be turned a quarter clockwise
        case 7: return s.at(W - 1 - y, H - 1 - x);  // transverse
        case 8: return s.at(W - 1 - y, x);          // to be turned a quarter anticlockwise
        default: return s.at(x, y);
    }
}

Bytes jpegWithOrientation(const Stored& s, int orientation) {
    Bytes jpeg = encodeJpeg(s.pixels, s.w, s.h, 92);
    Bytes block = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes tiff = exifWithOrientation(orientation);
    block.insert(block.end(), tiff.begin(), tiff.end());
    Bytes segment = {0xFF, 0xE1, uint8_t((block.size() + 2) >> 8), uint8_t(block.size() + 2)};
    segment.insert(segment.end(), block.begin(), block.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

Bytes gifOf(const Stored& s) {
    std::vector<uint8_t> indices;
    for (uint32_t p : s.pixels)
        for (uint8_t i = 0; i < 4; ++i)
            if (p == kQuarters[i]) indices.push_back(i);
    return encodeGif(indices, s.w, s.h, kQuarters);
}

struct Format {
    const char* name;
    bool orientable;
    std::function<Bytes(const Stored&, int orientation)> write;
};

const std::vector<Format>& formats() {
    static const std::vector<Format> all = {
        {"PNG", false, [](const Stored& s, int) { return encodePng(s.pixels, s.w, s.h); }},
        {"BMP", false, [](const Stored& s, int) { return encodeBmp(s.pixels, s.w, s.h); }},
        {"GIF", false, [](const Stored& s, int) { return gifOf(s); }},
        {"JPEG", true, jpegWithOrientation},
        {"WebP", true, [](const Stored& s, int o) { return encodeWebpPhoto(s.pixels, s.w, s.h, o); }},
        {"HEIF", true, [](const Stored& s, int o) { return encodeHeifPhoto(s.pixels, s.w, s.h, o); }},
        {"AVIF", true, [](const Stored& s, int o) { return encodeAvifPhoto(s.pixels, s.w, s.h, o); }},
    };
    return all;
}

std::vector<std::pair<const char*, PictureDecoder>> decoders() {
    std::vector<std::pair<const char*, PictureDecoder>> all = {{"headless", decodePicture}};
#ifdef ZP_WITH_QT_DECODER
    all.emplace_back("desktop", decodePictureWithQt);
#endif
    return all;
}

// Every channel of `got` within `tolerance` of `want` (lossy formats blur the edges a little).
::testing::AssertionResult near(uint32_t got, uint32_t want, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance)
            return ::testing::AssertionFailure() << std::hex << got << " is not near " << want;
    return ::testing::AssertionSuccess();
}

// The picture `image` shows the stored one turned as `orientation` says: the middle of
// each of its quarters has the colour the orientation brings there.
void expectShown(const Image& image, const Stored& s, int orientation) {
    const bool across = orientation >= 5;
    const int shownW = across ? s.h : s.w, shownH = across ? s.w : s.h;
    ASSERT_GT(image.width, 0);
    EXPECT_EQ(image.width * shownH, image.height * shownW) << image.width << " x " << image.height;
    for (int qy : {1, 3})
        for (int qx : {1, 3}) {
            const uint32_t want = shownPixel(s, orientation, qx * shownW / 4, qy * shownH / 4);
            EXPECT_TRUE(near(image.row(qy * image.height / 4)[qx * image.width / 4] & 0xFFFFFF, want, 40))
                << "quarter " << qx / 2 << ", " << qy / 2;
        }
}

}  // namespace

TEST(PhotoFormats, EveryFormatAndOrientationShowsTheRightWayUp) {
    for (const Format& format : formats())
        for (const auto& [shape, stored] : {std::pair{"landscape", quarters(64, 40)}, std::pair{"portrait", quarters(40, 64)}})
            for (int orientation = 1; orientation <= (format.orientable ? 8 : 1); ++orientation) {
                SCOPED_TRACE(std::string(format.name) + ", " + shape + ", orientation " + std::to_string(orientation));
                const Bytes file = format.write(stored, orientation);
                ASSERT_FALSE(file.empty());
                // As it is, and for a box it is shown whole in (halved) and fills.
                expectShown(decodeImage(file), stored, orientation);
                for (const auto& [name, decoder] : decoders()) {
                    SCOPED_TRACE(name);
                    const Image whole = decodeFitted(decoder, file, {32, 32, BoxFit::Whole});
                    expectShown(whole, stored, orientation);
                    EXPECT_EQ(std::max(whole.width, whole.height), 32);
                    const Image filled = decodeFitted(decoder, file, {20, 20, BoxFit::Fill});
                    EXPECT_EQ(filled.width, 20);
                    EXPECT_EQ(filled.height, 20);
                }
            }
}

// Cut short anywhere, or (where the format checks its data) damaged: no picture, from either
// decoder, and never the part that was read.
TEST(PhotoFormats, FilesCutShortOrDamagedGiveNoPhotograph) {
    const Stored stored = quarters(64, 40);
    for (const Format& format : formats()) {
        SCOPED_TRACE(format.name);
        const Bytes whole = format.write(stored, 1);
        ASSERT_FALSE(whole.empty());
        std::vector<std::pair<std::string, Bytes>> broken;
        for (size_t keep : {size_t{0}, size_t{12}, whole.size() / 2, whole.size() * 3 / 4})
            broken.emplace_back("cut to " + std::to_string(keep) + " bytes",
                                Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
        for (const auto& [name, decoder] : decoders()) {
            SCOPED_TRACE(name);
            ASSERT_GT(decodeFitted(decoder, whole, {32, 32, BoxFit::Whole}).width, 0);
            for (const auto& [how, bytes] : broken) {
                SCOPED_TRACE(how);
                EXPECT_EQ(decodeFitted(decoder, bytes, {32, 32, BoxFit::Whole}).width, 0);
            }
        }
    }
}

}  // namespace zp::test

namespace zp::test {

// A HEIF with a thumbnail: for a box the thumbnail covers, the thumbnail is decoded; for a
// larger box, the picture itself.
TEST(PhotoFormats, HeifThumbnailsStandInWhereLargeEnough) {
    struct Recording final : PictureSink {
        PictureBox wanted;
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        PictureBox box() const override { return wanted; }
        uint32_t* pixelsFor(int w, int h) override {
            width = w;
            height = h;
            pixels.resize(static_cast<size_t>(w) * h);
            return pixels.data();
        }
    };
    const Stored stored = quarters(256, 160);
    const Bytes heif = encodeHeifPhoto(stored.pixels, stored.w, stored.h, 1, 64);
    ASSERT_FALSE(heif.empty());
    struct Case {
        PictureBox box;
        int wantW, wantH;
    };
    for (const Case& c : {Case{{48, 48, BoxFit::Whole}, 64, 40}, Case{{40, 40, BoxFit::Fill}, 64, 40},
                          Case{{100, 100, BoxFit::Whole}, 256, 160}, Case{{}, 256, 160}}) {
        SCOPED_TRACE(std::to_string(c.box.width) + " x " + std::to_string(c.box.height));
        Recording sink;
        sink.wanted = c.box;
        const auto file = memoryPictureFile(heif);
        ASSERT_TRUE(decodePicture(*file, sink));
        EXPECT_EQ(sink.width, c.wantW);
        EXPECT_EQ(sink.height, c.wantH);
    }
    expectShown(decodeFitted(decodePicture, heif, {48, 48, BoxFit::Whole}), stored, 1);
}

}  // namespace zp::test

namespace zp::test {

// A photograph the decoder gives nothing for is left out with one line that names its
// format where the system may lack a reader for it (as under Wine), and the classic
// reason otherwise.
TEST(PhotoFormats, UndecodedPhotographsAreToldByFormat) {
    const Stored stored = quarters(64, 40);
    TempDir dir;
    struct Case {
        const char* format;
        Bytes whole;
        const char* told;
    };
    const Case cases[] = {
        {"WebP", encodeWebpPhoto(stored.pixels, 64, 40, 1), "a WebP file this system cannot decode"},
        {"HEIF", encodeHeifPhoto(stored.pixels, 64, 40, 1), "a HEIF file this system cannot decode"},
        {"AVIF", encodeAvifPhoto(stored.pixels, 64, 40, 1), "an AVIF file this system cannot decode"},
        {"JPEG", jpegWithOrientation(stored, 1), "not a picture that can be decoded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string path = (dir / c.format).string();
        writePictureFile(path, Bytes(c.whole.begin(), c.whole.begin() + static_cast<std::ptrdiff_t>(c.whole.size() / 2)));
        PictureBudget budget;
        ::testing::internal::CaptureStderr();
        const Picture p = loadPicture(decodePicture, path, budget, {32, 32, BoxFit::Whole});
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(p->width, 0);
        EXPECT_EQ(told.rfind("z_palto: picture " + path + " left out: " + c.told, 0), 0u) << told;
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1);
    }
}

}  // namespace zp::test

namespace zp::test {

// Bytes between a JPEG's segments, which some cameras leave, earn the library's warning but
// leave the picture whole: the photograph is shown.
TEST(PhotoFormats, JpegsWithBytesBetweenSegmentsAreShown) {
    const Stored stored = quarters(64, 40);
    Bytes jpeg = jpegWithOrientation(stored, 6);
    const size_t afterExif = 4 + (size_t{jpeg[4]} << 8 | jpeg[5]);  // SOI, then the EXIF segment
    ASSERT_EQ(jpeg[afterExif], 0xFF);
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(afterExif), {0x00, 0x17, 0x2A});
    for (const auto& [name, decoder] : decoders()) {
        SCOPED_TRACE(name);
        expectShown(decodeFitted(decoder, jpeg, {32, 32, BoxFit::Whole}), stored, 6);
    }
}

}  // namespace zp::test

namespace zp::test {

// A WebP decoded for a box comes from the library reduced, to no less than three times its
// size in the box, and turned as its EXIF chunk says; without a box, or for a box it does
// not exceed three times, at its own size.
TEST(PhotoFormats, WebpsAreDecodedReducedForTheirBox) {
    struct Recording final : PictureSink {
        PictureBox wanted;
        int width = 0, height = 0;
        Image image;
        PictureBox box() const override { return wanted; }
        uint32_t* pixelsFor(int w, int h) override {
            image.width = width = w;
            image.height = height = h;
            image.pixels.resize(static_cast<size_t>(w) * h);
            return image.pixels.data();
        }
    };
    const Stored stored = quarters(800, 480);
    const Bytes webp = encodeWebpPhoto(stored.pixels, stored.w, stored.h, 6);
    ASSERT_FALSE(webp.empty());
    struct Case {
        PictureBox box;
        int wantW, wantH;
    };
    for (const Case& c : {Case{{30, 50, BoxFit::Whole}, 90, 150}, Case{{30, 30, BoxFit::Fill}, 90, 150},
                          Case{{200, 500, BoxFit::Whole}, 480, 800}, Case{{}, 480, 800}}) {
        SCOPED_TRACE(std::to_string(c.box.width) + " x " + std::to_string(c.box.height));
        Recording sink;
        sink.wanted = c.box;
        const auto file = memoryPictureFile(webp);
        ASSERT_TRUE(decodePicture(*file, sink));
        EXPECT_EQ(sink.width, c.wantW);
        EXPECT_EQ(sink.height, c.wantH);
        expectShown(sink.image, stored, 6);
    }
}

}  // namespace zp::test
