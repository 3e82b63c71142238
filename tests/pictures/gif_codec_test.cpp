// The headless GIF decoder on frames whose data is written here code by code: whole ones,
// ones cut short anywhere, and codes the table does not hold yet.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/codecs/picture_codecs.h"
#include "platform/codecs/picture_encoders.h"

namespace zp::test {

namespace {

constexpr uint32_t kColours[4] = {0x102030, 0xE04030, 0x30A050, 0x4060E0};

// A GIF of one frame (8 x 1 unless said) with the four colours above and a minimum code size
// of 2 (clear 4, end 5, the first new code 6), its data the given codes, each of the given
// width in bits.
std::vector<uint8_t> gifOfCodes(const std::vector<std::pair<int, int>>& codes, uint8_t background = 0,
                                uint8_t width = 8, uint8_t height = 1, bool interlaced = false) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a', width, 0, height, 0, 0xF1, background, 0};
    for (uint32_t c : kColours) out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, width, 0, height, 0, uint8_t(interlaced ? 0x40 : 0), 2});
    std::vector<uint8_t> data;
    uint32_t bits = 0;
    int have = 0;
    for (auto [code, width] : codes) {
        bits |= static_cast<uint32_t>(code) << have;
        for (have += width; have >= 8; have -= 8, bits >>= 8) data.push_back(static_cast<uint8_t>(bits));
    }
    if (have) data.push_back(static_cast<uint8_t>(bits));
    out.push_back(static_cast<uint8_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), {0x00, 0x3B});
    return out;
}

// The pixels as colour numbers: 0 to 3 for the colours above, 'k' black, 'w' white.
std::string asColours(const Image& image) {
    std::string s;
    for (uint32_t p : image.pixels) {
        p &= 0xFFFFFF;
        char c = p == 0 ? 'k' : p == 0xFFFFFF ? 'w' : '?';
        for (int i = 0; i < 4; ++i)
            if (p == kColours[i]) c = static_cast<char>('0' + i);
        s += c;
    }
    return s;
}

}  // namespace

TEST(GifCodec, DecodesCodesAsTheTableSays) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* pixels;  // "" when refused
    };
    // Codes 6 and 7 are defined on the way as "1 2" and "2 3"; with 8 codes the width grows to 4 bits.
    const std::vector<uint8_t> whole = gifOfCodes({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {6, 4}, {7, 4}, {1, 4}, {5, 4}});
    const Case cases[] = {
        {"whole", whole, "12312231"},
        {"a code being defined as it comes (the previous string and its first index)",
         gifOfCodes({{4, 3}, {1, 3}, {6, 3}, {5, 3}}), "111kkkkk"},
        // Code 6 after the clear is being defined again, as "3 3", not the "1 2" it was.
        {"a clear code starts the table afresh", gifOfCodes({{4, 3}, {1, 3}, {2, 3}, {4, 3}, {3, 3}, {6, 3}, {5, 3}}),
         "12333kkk"},
        {"data past the frame's last pixel is left unread",
         gifOfCodes({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {6, 4}, {7, 4}, {1, 4}, {2, 4}, {3, 4}, {5, 4}}), "12312231"},
        // Damaged: the pixels before the damage stay; the rest of the frame is black.
        {"no end code", gifOfCodes({{4, 3}, {1, 3}, {2, 3}}), "1200kkkk"},  // the last byte's spare bits read as 0s
        {"an end code early", gifOfCodes({{4, 3}, {1, 3}, {5, 3}, {2, 3}}), "1kkkkkkk"},
        {"a first code that is no index", gifOfCodes({{4, 3}, {6, 3}, {1, 3}, {5, 3}}), "kkkkkkkk"},
        {"a code past the table reads as the one being defined", gifOfCodes({{4, 3}, {1, 3}, {7, 3}, {0, 3}, {5, 4}}),
         "1110kkkk"},
        // Two of its four data bytes: the first five codes.
        {"cut short inside the data", std::vector<uint8_t>(whole.begin(), whole.end() - 4), "12312kkk"},
        {"cut short after the data", std::vector<uint8_t>(whole.begin(), whole.end() - 2), "12312231"},
        {"cut before the first data byte", std::vector<uint8_t>(whole.begin(), whole.begin() + 37), ""},
        // A frame 1 pixel wide, so each code is a row. Interlaced, the rows come as 0, 4, 2, 6,
        // then the odd ones; each stands in for the rows below it that later passes bring.
        {"interlaced, whole", gifOfCodes({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}, {2, 4}, {3, 4}, {1, 4}, {2, 4}, {5, 4}}, 0, 1, 8, true),
         "12332112"},
        {"interlaced, cut in the third pass", gifOfCodes({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 4}}, 0, 1, 8, true),
         "11332222"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(asColours(decodeImage(c.file)), c.pixels);
    }
}

TEST(GifCodec, IndicesPastTheColourTableAreWhite) {
    // A minimum code size of 3 holds indices up to 7 for a table of four.
    std::vector<uint8_t> file = gifOfCodes({{8, 4}, {1, 4}, {5, 4}, {7, 4}, {2, 4}, {9, 4}}, /*background=*/6);
    file[13 + 12 + 10] = 3;
    EXPECT_EQ(asColours(decodeImage(file)), "1ww2kkkk");
    // The background fills the screen past the frame: widen the screen by two pixels.
    file[6] = 10;
    EXPECT_EQ(asColours(decodeImage(file)).substr(0, 10), "1ww2kkkkww");
}

}  // namespace zp::test
