// The program icon, read back byte by byte as the desktop reads an .ico: one 32 x 32 image in
// the 16 standard colours, all opaque, and the same pixels in the PNG made for window icons.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "platform/codecs/picture_codecs.h"
#include "tests/pictures/test_files.h"

namespace zp::test {
namespace {

// Parses the icon file into a plain struct, then checks it in layers: layout figures, palette and
// mask, the drawing, and the PNG. The fixture reads and parses the file before each of its tests
// and fails there when the layout does not fit, so the test bodies can use the parsed icon
// directly. Pixels stay palette indices until the PNG is compared; this table, 0xRRGGBB in the
// file's palette order, then turns them into colours. The generator test stands apart: it runs the
// tool and checks its output and exit codes.
constexpr std::array<uint32_t, 16> kStandardColours{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                                    0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                                    0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
enum : uint8_t { Black = 0, Olive = 3, DarkBlue = 4, LightGrey = 7, Grey = 8, Green = 10 };

// Works from the last byte down, so the byte at `at` ends up lowest: 0xE8, 0x02 give 0x02E8, or
// 744. The caller makes sure that at + size stays within b, and size is at most 4.
uint32_t le(std::span<const uint8_t> b, size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

// What an .ico with one 4-bit image holds, or nothing when the layout is not that.
struct Icon {
    // These nine come from the first 22 bytes of the file, the six below from the bitmap header
    // that `offset` leads to.
    uint32_t directoryType, count, width, height, colourCount, planes, bitCount, bytesInImage, offset;
    uint32_t headerSize, bitmapWidth, bitmapHeight, bitmapPlanes, bitmapBits, compression;
    std::array<uint32_t, 16> palette;
    std::array<std::array<uint8_t, 32>, 32> pixels;  // [y][x], top row first
    bool maskAllOpaque;
};

// Refuses only what would make the fixed offsets below wrong; the other header fields are recorded
// as found, for the tests to compare.
std::optional<Icon> readIcon(std::span<const uint8_t> b) {
    if (b.size() < 22 || le(b, 0, 2) != 0) return std::nullopt;
    Icon icon{};
    icon.directoryType = le(b, 2, 2);
    icon.count = le(b, 4, 2);
    icon.width = b[6];
    icon.height = b[7];
    icon.colourCount = b[8];
    icon.planes = le(b, 10, 2);
    icon.bitCount = le(b, 12, 2);
    icon.bytesInImage = le(b, 14, 4);
    icon.offset = le(b, 18, 4);
    // 744 is a 40-byte header, 16 palette entries of 4 bytes, 512 bytes of colour and 128 of mask.
    // As the image must also end exactly where the file does, every read below stays inside it.
    // The sum is made in size_t so that a huge offset does not wrap round in 32 bits.
    if (icon.offset + static_cast<size_t>(icon.bytesInImage) != b.size() || icon.bytesInImage != 744)
        return std::nullopt;
    const auto image = b.subspan(icon.offset);
    icon.headerSize = le(image, 0, 4);
    icon.bitmapWidth = le(image, 4, 4);
    icon.bitmapHeight = le(image, 8, 4);
    icon.bitmapPlanes = le(image, 12, 2);
    icon.bitmapBits = le(image, 14, 2);
    icon.compression = le(image, 16, 4);
    for (int i = 0; i < 16; ++i) {
        const size_t at = 40 + 4 * i;
        // Entries are stored blue, green, red and a fourth byte that is skipped: 00 80 80 00
        // becomes 0x808000, the olive at index 3.
        icon.palette[i] = static_cast<uint32_t>(image[at + 2]) << 16 | image[at + 1] << 8 | image[at];
    }
    const auto colour = image.subspan(40 + 64, 32 * 16);
    for (int row = 0; row < 32; ++row)
        for (int x = 0; x < 32; ++x) {
            const uint8_t byte = colour[row * 16 + x / 2];
            // Bitmap rows are stored bottom first, so row 0 lands in pixels[31]. Each byte holds
            // two pixels, the left one in the high half: x = 5 is the low half of byte 2 of its
            // row.
            icon.pixels[31 - row][x] = x % 2 ? byte & 0x0F : byte >> 4;
        }
    const auto mask = image.subspan(40 + 64 + 512, 128);
    // A set mask bit lets the desktop show through, so 128 zero bytes (32 rows of 4) mean that no
    // pixel is transparent.
    icon.maskAllOpaque = std::all_of(mask.begin(), mask.end(), [](uint8_t m) { return m == 0; });
    return icon;
}

class ProgramIcon : public ::testing::Test {
protected:
    void SetUp() override {
        bytes = readBytes(ZP_ICON_ICO);
        icon = readIcon(bytes);
        // A fatal failure here keeps the test body from running, which is why the tests use `icon`
        // without checking it.
        ASSERT_TRUE(icon.has_value()) << "not an icon of one 744-byte image: " << ZP_ICON_ICO << ", " << bytes.size()
                                      << " bytes";
    }
    std::vector<uint8_t> bytes;
    std::optional<Icon> icon;
};

TEST_F(ProgramIcon, HoldsOne32By32SixteenColourImage) {
    EXPECT_EQ(bytes.size(), 6u + 16u + 744u);
    EXPECT_EQ(icon->directoryType, 1u);
    EXPECT_EQ(icon->count, 1u);
    EXPECT_EQ(icon->width, 32u);
    EXPECT_EQ(icon->height, 32u);
    EXPECT_EQ(icon->colourCount, 16u);
    EXPECT_EQ(icon->planes, 1u);
    EXPECT_EQ(icon->bitCount, 4u);
    EXPECT_EQ(icon->offset, 22u);
    EXPECT_EQ(icon->headerSize, 40u);
    EXPECT_EQ(icon->bitmapWidth, 32u);
    EXPECT_EQ(icon->bitmapHeight, 64u);  // colour rows and mask rows
    EXPECT_EQ(icon->bitmapPlanes, 1u);
    EXPECT_EQ(icon->bitmapBits, 4u);
    EXPECT_EQ(icon->compression, 0u);
}

TEST_F(ProgramIcon, UsesTheStandardPaletteAndIsOpaque) {
    EXPECT_EQ(icon->palette, kStandardColours);
    EXPECT_TRUE(icon->maskAllOpaque);
}

TEST_F(ProgramIcon, ShowsALightGreySpiralWithColouredDotsOnBlack) {
    std::map<int, int> counts;
    for (const auto& row : icon->pixels)
        for (uint8_t p : row) ++counts[p];
    for (const auto& [index, n] : counts) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(index == Black || index == LightGrey || index == DarkBlue || index == Green || index == Olive ||
                    index == Grey);
    }
    EXPECT_GT(counts[Black], counts[LightGrey]);  // a background
    EXPECT_GT(counts[LightGrey], 150);            // a line that winds round several times
    for (int dot : {DarkBlue, Green, Olive, Grey}) EXPECT_GE(counts[dot], 3) << "dots of colour " << dot;
    // A spiral crosses a line through its middle several times: count the arms met on the way
    // from the centre to the right edge.
    int arms = 0;
    // Only the first pixel of each light grey run counts, so a thick arm is one arm: grey, grey,
    // black, grey makes 2. At x = 16 a run counts even if it began further left.
    for (int x = 16; x < 32; ++x)
        arms += icon->pixels[16][x] == LightGrey && (x == 16 || icon->pixels[16][x - 1] != LightGrey);
    EXPECT_GE(arms, 3);
}

TEST_F(ProgramIcon, PngHasTheSamePixels) {
    const std::vector<uint8_t> png = readBytes(ZP_ICON_PNG);
    const Image image = decodeImage(std::span<const uint8_t>(png));
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 32);
    // The index is a half byte, so it cannot pass the table's 16 entries. The comparison includes
    // the alpha byte, which must be 0xFF throughout.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(image.row(y)[x], 0xFF000000u | kStandardColours[icon->pixels[y][x]]) << x << "," << y;
}

TEST(IconGenerator, WritesTheSameBytesEveryRun) {
    TempDir out;
    const auto ico = out.path() / "icon.ico";
    ASSERT_EQ(run(std::string("'") + ZP_MAKE_ICON + "' '" + ico.string() + "'"), 0);
    EXPECT_EQ(readBytes(ico), readBytes(ZP_ICON_ICO));
    // The exit codes are part of what is tested: 1 when the output cannot be written, here because
    // its directory does not exist, and 2 when no output path is given.
    EXPECT_EQ(
        run(std::string("'") + ZP_MAKE_ICON + "' '" + (out.path() / "no/such/dir.ico").string() + "' 2>/dev/null"), 1);
    EXPECT_EQ(run(std::string("'") + ZP_MAKE_ICON + "' 2>/dev/null"), 2);
}

}  // namespace
}  // namespace zp::test
