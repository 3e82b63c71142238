// BMPs with their own channel masks on the headless decoder: each channel becomes 8 bits
// whatever its width, and masks no writer would make (none, all 32 bits, holes) give a
// picture, never a fault.
#include <gtest/gtest.h>

#include <span>

#include "platform/codecs/picture_codecs.h"
#include "tests/reliability/picture_fixtures.h"

namespace zp::test {

namespace fx = fixtures;

struct BitfieldsCase {
    const char* name;
    int bits;
    std::array<uint32_t, 3> masks;
    uint32_t stored;
    uint32_t rgb;  // 0xRRGGBB decoded
};

TEST(BmpBitfields, ChannelsBecomeEightBits) {
    const BitfieldsCase cases[] = {
        {"565_white", 16, {0xF800, 0x07E0, 0x001F}, 0xFFFF, 0xF8FCF8},
        {"565_green_only", 16, {0xF800, 0x07E0, 0x001F}, 0x07E0, 0x00FC00},
        {"555_red_half", 16, {0x7C00, 0x03E0, 0x001F}, 0x4000, 0x800000},
        {"888_in_32", 32, {0xFF0000, 0x00FF00, 0x0000FF}, 0x123456, 0x123456},
        {"swapped_888", 32, {0x0000FF, 0x00FF00, 0xFF0000}, 0x123456, 0x563412},
        {"10_10_10_keeps_top_bits", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FF00000 | (0x200u << 10) | 0x004, 0xFF8001},
        {"all_32_bits_each", 32, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0xAB000000, 0xABABAB},
        {"no_masks_is_black", 32, {0, 0, 0}, 0xFFFFFFFF, 0x000000},
        {"mask_with_a_hole", 16, {0xF000, 0x00F0, 0x0005}, 0x0005, 0x0000A0},
    };
    for (const BitfieldsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fx::Bytes file = fx::bitfieldsBmp(c.bits, 2, 1, c.masks, {c.stored, c.stored});
        const Image image = decodeImage(std::span<const uint8_t>(file));
        ASSERT_EQ(image.width, 2);
        ASSERT_EQ(image.height, 1);
        EXPECT_EQ(image.row(0)[0], 0xFF000000 | c.rgb);
        EXPECT_EQ(image.row(0)[1], 0xFF000000 | c.rgb);
    }
}

}  // namespace zp::test
