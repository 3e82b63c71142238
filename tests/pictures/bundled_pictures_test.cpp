// The pictures the build bundles: they decode as the saver decodes them, and their sizes fit
// the saver's layout (four equal cells in a 2 x 2 block, the mask framing it, a centre pair).
#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <string>

#include "platform/codecs/picture_codecs.h"
#include "tests/pictures/test_files.h"

namespace zp::test {

namespace {

const std::filesystem::path kDir = ZP_PICTURE_DIR;
const char* const kPictureNames[] = {"Z_Palto0.dat", "Z_Palto1.dat", "Z_Palto2.dat", "Z_Palto3.dat",
                                     "Z_Palto4.dat", "Z_Palto5.dat", "Z_Palto6.dat", "Z_PaltoM.dat"};

Image load(const char* name) {
    const std::vector<uint8_t> bytes = readBytes(kDir / name);
    return decodeImage(std::span<const uint8_t>(bytes));
}

// Whether a PNG file can hold transparent pixels: an alpha channel in its colour type, or a
// transparency chunk.
bool pngMayBeTransparent(const std::vector<uint8_t>& png) {
    if (png.size() < 33) return true;
    if (png[25] & 4) return true;
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32_t length = uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (type == "tRNS") return true;
        if (type == "IDAT") return false;  // it would come before the data
        at += 12 + size_t{length};
    }
    return false;
}

TEST(BundledPictures, EveryPictureDecodesAndIsOpaque) {
    for (const char* name : kPictureNames) {
        SCOPED_TRACE(name);
        const Image image = load(name);
        EXPECT_GT(image.width, 0);
        EXPECT_GT(image.height, 0);
        // Pixels the saver would flatten onto black must not exist: the mask hides the cells.
        EXPECT_FALSE(pngMayBeTransparent(readBytes(kDir / name)));
    }
}

TEST(BundledPictures, CellsFormABlockThatFitsAnSvgaScreen) {
    const Image first = load("Z_Palto1.dat");
    for (const char* name : {"Z_Palto2.dat", "Z_Palto3.dat", "Z_Palto4.dat"}) {
        SCOPED_TRACE(name);
        const Image cell = load(name);
        EXPECT_EQ(cell.width, first.width);
        EXPECT_EQ(cell.height, first.height);
    }
    // The block and the frame around it stay on an 800 x 600 screen.
    EXPECT_LE(2 * first.width + 10, 800);
    EXPECT_LE(2 * first.height + 10, 600);
}

TEST(BundledPictures, MaskIsTheBlockPlusFivePixelsOnEverySide) {
    const Image cell = load("Z_Palto1.dat");
    const Image mask = load("Z_PaltoM.dat");
    EXPECT_EQ(mask.width, 2 * cell.width + 10);
    EXPECT_EQ(mask.height, 2 * cell.height + 10);
}

TEST(BundledPictures, CentrePairHasOneSizeThatFits) {
    const Image day = load("Z_Palto0.dat");
    const Image night = load("Z_Palto5.dat");
    EXPECT_EQ(night.width, day.width);
    EXPECT_EQ(night.height, day.height);
    EXPECT_LE(day.width, 800);
    EXPECT_LE(day.height, 600);
}

double channelDistance(uint32_t a, uint32_t b) {
    double sum = 0;
    for (int shift : {0, 8, 16})
        sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum / 3;
}

// Mean difference between neighbouring pixels across the seam of two cells (a left of or
// above b), and the same just inside a, as a measure of how much the picture varies there.
struct Seam {
    double across, inside;
};
Seam seam(const Image& a, const Image& b, bool sideBySide) {
    double across = 0, inside = 0;
    const int n = sideBySide ? a.height : a.width;
    for (int i = 0; i < n; ++i) {
        if (sideBySide) {
            across += channelDistance(a.row(i)[a.width - 1], b.row(i)[0]);
            inside += channelDistance(a.row(i)[a.width - 2], a.row(i)[a.width - 1]);
        } else {
            across += channelDistance(a.row(a.height - 1)[i], b.row(0)[i]);
            inside += channelDistance(a.row(a.height - 2)[i], a.row(a.height - 1)[i]);
        }
    }
    return {across / n, inside / n};
}

// Cut from one picture in the right places, the cells continue each other: across a seam
// the pixels change no more than they do next to it. In the wrong order they jump.
bool continues(const Seam& s) { return s.across < 2 * s.inside + 1.0; }

TEST(BundledPictures, CellsJoinIntoOneScene) {
    const Image topLeft = load("Z_Palto1.dat"), topRight = load("Z_Palto2.dat");
    const Image bottomLeft = load("Z_Palto3.dat"), bottomRight = load("Z_Palto4.dat");
    struct Join {
        const Image* a;
        const Image* b;
        bool sideBySide;
        bool fits;
        const char* what;
    };
    const Join joins[] = {{&topLeft, &topRight, true, true, "top row"},
                          {&bottomLeft, &bottomRight, true, true, "bottom row"},
                          {&topLeft, &bottomLeft, false, true, "left column"},
                          {&topRight, &bottomRight, false, true, "right column"},
                          {&topRight, &topLeft, true, false, "top row swapped"},
                          {&bottomLeft, &topLeft, false, false, "left column swapped"}};
    for (const Join& j : joins) {
        const Seam s = seam(*j.a, *j.b, j.sideBySide);
        EXPECT_EQ(continues(s), j.fits) << j.what << ": " << s.across << " across, " << s.inside << " inside";
    }
}

TEST(BundledPictures, SettingsFileIsNormalSpeed) {
    EXPECT_EQ(readBytes(kDir / "Z_Palto.ini"), (std::vector<uint8_t>{'1', '\r', '\n'}));
}

TEST(PictureGenerator, WritesTheSameBytesEveryRun) {
    TempDir out;
    ASSERT_EQ(run(std::string("'") + ZP_MAKE_PICTURES + "' '" + out.path().string() + "'"), 0);
    for (const char* name : kPictureNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readBytes(out.path() / name), readBytes(kDir / name));
    }
    EXPECT_EQ(readBytes(out.path() / "Z_Palto.ini"), readBytes(kDir / "Z_Palto.ini"));
}

TEST(PictureGenerator, RefusesWhatItCannotWriteInto) {
    TempDir out;
    const std::filesystem::path file = out.path() / "a-file";
    { std::ofstream(file) << "x"; }
    EXPECT_EQ(run(std::string("'") + ZP_MAKE_PICTURES + "' '" + file.string() + "' 2>/dev/null"), 1);
    EXPECT_EQ(readBytes(file), (std::vector<uint8_t>{'x'}));  // left as it was
    EXPECT_EQ(run(std::string("'") + ZP_MAKE_PICTURES + "' 2>/dev/null"), 2);
}

}  // namespace
}  // namespace zp::test
