// Run-length coded BMPs on the headless decoder: runs, absolute runs, line ends, jumps and
// rows stored either way; damaged data gives the pixels decoded before the damage, or no
// picture when an absolute run is cut short.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "platform/codecs/picture_codecs.h"
#include "tests/pictures/rle_bmp_cases.h"

namespace zp::test {

namespace {

std::vector<std::string> asRows(const Image& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.row(y)[x] & 0xFFFFFF;
            int index = -1;
            for (int i = 0; i < 16; ++i)
                if (p == fixtures::runLengthColour(i)) index = i;
            row += p == 0 ? '.' : index >= 0 ? "0123456789abcdef"[index] : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(BmpRunLengths, DecodeAsTheTableSays) {
    for (const RleCase& c : rleCases()) {
        SCOPED_TRACE(c.name);
        const Image image = decodeImage(std::span<const uint8_t>(c.file));
        EXPECT_EQ(asRows(image), c.rows);
    }
}

}  // namespace zp::test
