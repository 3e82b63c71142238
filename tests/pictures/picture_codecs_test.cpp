// The headless platform's decoder against the desktop program's, pixel for pixel, on small
// pictures written here: every format and layout the saver meets, oriented JPEGs, and
// damaged files (which give the same picture, or nothing, from both).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <span>
#include <string>

#include "platform/codecs/picture_codecs.h"
#include "platform/codecs/picture_encoders.h"
#include "platform/qt/qt_image_decoder.h"
#include "tests/pictures/rle_bmp_cases.h"
#include "tests/fixture.h"
#include "tests/reliability/picture_fixtures.h"
#include "ui/image_loader.h"

namespace zp::test {

namespace {

using fixtures::Bytes;

Bytes encoded(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return Bytes(out.begin(), out.end());
}

// A picture of the given layout with every channel varying, alpha included.
QImage pattern(int w, int h, QImage::Format layout) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 37 + y, y * 53 + x * 3, (x ^ y) * 29, (x * 71 + y * 13) % 256));
    return image.convertToFormat(layout);
}

// A JPEG with an EXIF block whose orientation tag is `value`, little or big endian.
Bytes orientedJpeg(int value, bool little) {
    Bytes jpeg = encoded(pattern(9, 5, QImage::Format_RGB32), "JPEG");
    auto u16 = [little](Bytes& b, uint32_t v) {
        little ? b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}) : b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
    };
    auto u32 = [&](Bytes& b, uint32_t v) {
        little ? (u16(b, v & 0xFFFF), u16(b, v >> 16)) : (u16(b, v >> 16), u16(b, v & 0xFFFF));
    };
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
    exif.insert(exif.end(), little ? std::initializer_list<uint8_t>{'I', 'I'} : std::initializer_list<uint8_t>{'M', 'M'});
    u16(exif, 0x2A);
    u32(exif, 8);
    u16(exif, 1);       // one entry:
    u16(exif, 0x0112);  // orientation,
    u16(exif, 3);       // an unsigned short,
    u32(exif, 1);       // one of them,
    u16(exif, static_cast<uint32_t>(value));
    u16(exif, 0);
    u32(exif, 0);  // no next directory
    Bytes segment = {0xFF, 0xE1, uint8_t((exif.size() + 2) >> 8), uint8_t(exif.size() + 2)};
    segment.insert(segment.end(), exif.begin(), exif.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// Both decoders give the same picture, or nothing, from `bytes`; says whether it was one.
bool expectSameAsDesktop(const Bytes& bytes) {
    const Image ours = decodeImage(std::span<const uint8_t>(bytes));
    const Image desktop = decodeImageWithQt(std::span<const uint8_t>(bytes));
    EXPECT_EQ(ours.width, desktop.width);
    EXPECT_EQ(ours.height, desktop.height);
    size_t first = 0;
    while (first < ours.pixels.size() && first < desktop.pixels.size() && ours.pixels[first] == desktop.pixels[first]) ++first;
    EXPECT_TRUE(ours.pixels == desktop.pixels)
        << "first difference at pixel " << first << ": " << std::hex
        << (first < ours.pixels.size() ? ours.pixels[first] : 0) << " against "
        << (first < desktop.pixels.size() ? desktop.pixels[first] : 0);
    return ours.width != 0;
}

}  // namespace

struct Case {
    const char* name;
    Bytes bytes;
};

// Every layout the saver meets, small.
std::vector<Case> layouts() {
    return {
        {"png rgb", encoded(pattern(13, 7, QImage::Format_RGB32), "PNG")},
        {"png alpha", encoded(pattern(13, 7, QImage::Format_ARGB32), "PNG")},
        {"png grey", encoded(pattern(13, 7, QImage::Format_Grayscale8), "PNG")},
        {"png palette", encoded(pattern(13, 7, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8), "PNG")},
        {"png mono", encoded(pattern(13, 7, QImage::Format_Mono), "PNG")},
        {"png 16-bit alpha", encoded(pattern(13, 7, QImage::Format_RGBA64), "PNG")},
        {"png 16-bit", encoded(pattern(13, 7, QImage::Format_RGBX64), "PNG")},
        {"png grey 16-bit", encoded(pattern(13, 7, QImage::Format_Grayscale16), "PNG")},
        {"bmp 24-bit", encoded(pattern(13, 7, QImage::Format_RGB32), "BMP")},
        {"bmp 8-bit", encoded(pattern(13, 7, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8), "BMP")},
        {"bmp 1-bit", encoded(pattern(13, 7, QImage::Format_Mono), "BMP")},
        {"jpeg colour", encoded(pattern(21, 11, QImage::Format_RGB32), "JPEG")},
        {"jpeg grey", encoded(pattern(21, 11, QImage::Format_Grayscale8), "JPEG")},
        {"gif", fixtures::tinyPicture(fixtures::Format::Gif, 17, 9, 3)},
    };
}

TEST(PictureCodecs, DecodesAsTheDesktopDoes) {
    for (const Case& c : layouts()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(expectSameAsDesktop(c.bytes));
    }
    for (fixtures::Format f : fixtures::kAllFormats) {
        SCOPED_TRACE(fixtures::formatName(f));
        EXPECT_TRUE(expectSameAsDesktop(fixtures::tinyPicture(f, 40, 30, 7)));
    }
}

TEST(PictureCodecs, TurnsJpegsAsTheirOrientationSays) {
    for (bool little : {true, false})
        for (int value = 0; value <= 9; ++value) {
            SCOPED_TRACE(std::to_string(value) + (little ? " little endian" : " big endian"));
            const Bytes jpeg = orientedJpeg(value, little);
            EXPECT_TRUE(expectSameAsDesktop(jpeg));
            const Image image = decodeImage(std::span<const uint8_t>(jpeg));
            EXPECT_EQ(image.width, value >= 5 && value <= 8 ? 5 : 9);
        }
}

// Run-length coded BMPs: where the data covers every pixel, and where it refuses the file,
// both decoders agree. Pixels the data never reaches the desktop's decoder leaves as its
// memory happened to be, so there only the size is compared; the headless one makes them black.
TEST(PictureCodecs, RunLengthBmpsAsTheDesktopDecodesThem) {
    for (const RleCase& c : rleCases()) {
        SCOPED_TRACE(c.name);
        if (c.whole) {
            EXPECT_EQ(expectSameAsDesktop(c.file), !c.rows.empty());
            continue;
        }
        const Image ours = decodeImage(std::span<const uint8_t>(c.file));
        const Image desktop = decodeImageWithQt(std::span<const uint8_t>(c.file));
        EXPECT_EQ(ours.width, desktop.width);
        EXPECT_EQ(ours.height, desktop.height);
    }
}

// The bundled pictures, the icons and the rendered frames were once written by Qt: the PNG
// writer gives the very bytes it gave, so none of them changed.
TEST(PictureCodecs, WritesPngByteForByteAsTheDesktopDid) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{32, 32}, std::pair{13, 7}, std::pair{480, 300}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const QImage image = pattern(w, h, QImage::Format_RGB32);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels.push_back(image.pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(encodePng(pixels, w, h), encoded(image, "PNG"));
    }
}

// Files of several hundred KB, which the desktop decoder reads through a window of the file
// refilled many times, in reads of every size crossing its edges.
TEST(PictureCodecs, LargeFilesDecodeWhole) {
    QImage noise(700, 500, QImage::Format_RGB32);
    uint32_t state = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            noise.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    for (const char* format : {"PNG", "JPEG", "BMP"}) {
        SCOPED_TRACE(format);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(noise.save(&buffer, format, 100));
        ASSERT_GT(out.size(), 2 * 256 * 1024);
        EXPECT_TRUE(expectSameAsDesktop(Bytes(out.begin(), out.end())));
    }
}

// Formats Qt reads but the saver does not take give nothing from either decoder, and so does
// a file whose first bytes name one format while the rest is another. WebP, which Qt's
// plug-in writes here, is a photograph format the saver takes, from both alike.
TEST(PictureCodecs, OnlyThePictureFormatsAreTaken) {
    const QImage picture = pattern(13, 7, QImage::Format_RGB32);
    for (const char* format : {"PPM", "XBM", "XPM", "TIFF", "ICO"}) {
        SCOPED_TRACE(format);
        const Bytes bytes = encoded(picture, format);
        ASSERT_FALSE(bytes.empty());
        EXPECT_FALSE(expectSameAsDesktop(bytes));
    }
    EXPECT_TRUE(expectSameAsDesktop(encoded(picture, "WEBP")));
    Bytes jpegHeadOnPng = encoded(picture, "PNG");
    jpegHeadOnPng[0] = 0xFF;
    jpegHeadOnPng[1] = 0xD8;
    EXPECT_FALSE(expectSameAsDesktop(jpegHeadOnPng));
}

// Cut short or garbled: both give the same picture, or nothing. A garbled GIF gives a picture
// of the same size from both, with the same pixels up to the first code its table does not
// hold; past it each decoder makes its own guess.
TEST(PictureCodecs, DamagedFilesGiveWhatTheDesktopGives) {
    for (fixtures::Format f : fixtures::kAllFormats) {
        SCOPED_TRACE(fixtures::formatName(f));
        const Bytes whole = fixtures::tinyPicture(f, 40, 30, 5);
        Bytes garbled = whole;
        for (size_t i = garbled.size() / 3; i < garbled.size(); i += 7) garbled[i] ^= 0x5A;
        std::vector<Bytes> damaged = {garbled};
        for (size_t keep : {size_t{0}, size_t{3}, size_t{20}, whole.size() / 2, whole.size() - 1})
            damaged.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
        for (const Bytes& bytes : damaged) {
            SCOPED_TRACE(std::to_string(bytes.size()) + " bytes");
            if (f != fixtures::Format::Gif || bytes.size() < whole.size() / 2) {
                expectSameAsDesktop(bytes);
                continue;
            }
            const Image ours = decodeImage(std::span<const uint8_t>(bytes));
            const Image desktop = decodeImageWithQt(std::span<const uint8_t>(bytes));
            EXPECT_EQ(ours.width, desktop.width);
            EXPECT_EQ(ours.height, desktop.height);
        }
    }
}

// A GIF cut short anywhere, in a frame of one data block or of many, interlaced or not: the
// pixels its whole codes hold (interlaced rows standing in for those still to come), the
// rest of the frame black, or nothing before its first data byte.
TEST(PictureCodecs, GifsCutShortShowWhatTheDesktopShows) {
    const std::pair<const char*, Bytes> files[] = {{"40 x 30", fixtures::tinyPicture(fixtures::Format::Gif, 40, 30, 5)},
                                                   {"200 x 150", fixtures::tinyPicture(fixtures::Format::Gif, 200, 150, 5)},
                                                   {"interlaced 30 x 21", fixtures::interlacedGif(30, 21)}};
    for (const auto& [name, whole] : files) {
        const size_t step = whole.size() > 1000 ? 13 : 1;
        for (size_t keep = 0; keep <= whole.size(); keep += step) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(keep) + " bytes");
            expectSameAsDesktop(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
        }
    }
}

// The desktop program's decoder asked for a part only (its PNGs and JPEGs then decoded row
// by row by the headless one's codecs) gives that part of the picture it decodes whole; a
// turned JPEG, BMP and GIF come whole, to be cut.
TEST(PictureCodecs, APartIsThatPartOfTheDesktopsWholePicture) {
    std::vector<Case> cases = layouts();
    cases.push_back({"jpeg turned", orientedJpeg(6, true)});
    cases.push_back({"jpeg mirrored", orientedJpeg(2, false)});
    TempDir dir;
    const std::string path = (dir / "picture").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image whole = decodeImageWithQt(std::span<const uint8_t>(c.bytes));
        ASSERT_GT(whole.width, 0);
        fixtures::writeFile(path, c.bytes);
        for (const Rect part : {Rect{0, 0, 99, 99}, Rect{2, 1, 5, 3}, Rect{4, 3, 40, 40}, Rect{}}) {
            SCOPED_TRACE(testing::Message() << "part " << part.x << "," << part.y << " " << part.w << "x" << part.h);
            PictureBudget budget;
            const Picture got = loadPicture(decodePictureWithQt, path, budget, {}, part);
            ASSERT_EQ(got->width, whole.width);
            ASSERT_EQ(got->height, whole.height);
            const Image want = keptPartOf(whole, part);
            const Image kept = got->partial ? *got : keptPartOf(*got, part);
            EXPECT_EQ(kept.keptPart(), want.keptPart());
            EXPECT_TRUE(kept.pixels == want.pixels);
        }
    }
}

}  // namespace zp::test
