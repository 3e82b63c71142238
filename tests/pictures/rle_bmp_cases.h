#pragma once
// Run-length coded BMPs, whole and damaged, and what the saver shows of each: shared by the
// headless decoder's table test and its comparison with the desktop's decoder.
#include <cstdint>
#include <string>
#include <vector>

namespace zp::test {

// Palette index i as 0xRRGGBB: never black, so pixels the data does not reach stand out.
inline uint32_t rleColour(int i) { return uint32_t(0x20 + i) << 16 | uint32_t(0x40 + i) << 8 | uint32_t(0x60 + i); }

// A BMP with a 40-byte info header, `colours` palette entries rleColour(i), the given
// compression (1: 8 bits a pixel in runs, 2: 4 bits) and data.
inline std::vector<uint8_t> rleBmp(int bits, int compression, int w, int h, const std::vector<uint8_t>& data,
                                   int colours = 16) {
    std::vector<uint8_t> out = {'B', 'M'};
    auto put = [&out](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(colours);
    put(offset + static_cast<uint32_t>(data.size()), 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(static_cast<uint32_t>(w), 4);
    put(static_cast<uint32_t>(h), 4);
    put(1, 2);
    put(static_cast<uint32_t>(bits), 2);
    put(static_cast<uint32_t>(compression), 4);
    put(static_cast<uint32_t>(data.size()), 4);
    put(0, 4);
    put(0, 4);
    put(static_cast<uint32_t>(colours), 4);
    put(0, 4);
    for (int i = 0; i < colours; ++i) put(rleColour(i), 4);  // blue, green, red, 0
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

struct RleCase {
    const char* name;
    std::vector<uint8_t> file;
    // The rows from the top, a palette index in hex per pixel, '.' for black; empty when the
    // file is refused.
    std::vector<std::string> rows;
    // Every pixel comes from the data, so the desktop's decoder gives the same picture.
    bool whole;
};

inline std::vector<RleCase> rleCases() {
    return {
        {"8-bit runs, line ends and an absolute run", rleBmp(8, 1, 4, 3, {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 0, 4, 4, 5, 6, 7, 0, 0, 0, 1}),
         {"4567", "2233", "1111"}, true},
        {"8-bit odd absolute run, then its padding", rleBmp(8, 1, 4, 2, {0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 4, 5, 0, 1}),
         {"5555", "1234"}, true},
        {"4-bit runs by turns and an absolute run", rleBmp(4, 2, 5, 2, {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1}),
         {"34567", "12121"}, true},
        {"4-bit odd absolute run, in whole byte pairs", rleBmp(4, 2, 3, 2, {0, 3, 0x12, 0x30, 0, 0, 3, 0x45, 0, 1}),
         {"454", "123"}, true},
        // Damaged: runs past a row's end are cut off there (the desktop's decoder carries them
        // on into the row stored before, so these are compared by size only).
        {"8-bit runs past the row's end", rleBmp(8, 1, 4, 2, {6, 1, 0, 0, 9, 2, 0, 1}), {"2222", "1111"}, false},
        {"8-bit absolute run past the row's end", rleBmp(8, 1, 4, 2, {0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 4, 2, 0, 1}),
         {"2222", "1234"}, false},
        {"4-bit run past the row's end", rleBmp(4, 2, 5, 2, {7, 0x12, 0, 0, 5, 0x33, 0, 1}), {"33333", "12121"}, false},
        {"a line ended early", rleBmp(8, 1, 4, 3, {2, 1, 0, 0, 4, 2, 0, 0, 1, 3, 0, 1}), {"3...", "2222", "11.."}, false},
        {"a jump right and up", rleBmp(8, 1, 4, 3, {1, 1, 0, 2, 1, 1, 1, 2, 0, 1}), {"....", "..2.", "1..."}, false},
        {"a second line end skips a row", rleBmp(8, 1, 4, 3, {4, 1, 0, 0, 0, 0, 4, 2, 0, 1}), {"2222", "....", "1111"}, false},
        {"runs without line ends stay in their row", rleBmp(8, 1, 4, 2, {4, 1, 4, 2, 0, 1}), {"....", "1111"}, false},
        {"the end of the picture comes early", rleBmp(8, 1, 4, 2, {3, 1, 0, 1, 4, 2}), {"....", "111."}, false},
        {"the data cut short", rleBmp(8, 1, 4, 3, {4, 1, 0, 0, 2, 2}), {"....", "22..", "1111"}, false},
        {"a jump past the picture ends it", rleBmp(8, 1, 4, 2, {1, 1, 0, 2, 9, 9, 1, 2, 0, 1}), {"....", "1..."}, false},
        {"indices past the palette are black", rleBmp(8, 1, 4, 1, {2, 12, 2, 3, 0, 1}, 4), {"..33"}, false},
        {"an absolute run cut short", rleBmp(8, 1, 4, 2, {4, 1, 0, 0, 0, 4, 1, 2}), {}, true},
        {"rows stored top down, which runs cannot be", rleBmp(8, 1, 4, -2, {4, 1, 0, 0, 4, 2, 0, 1}), {}, true},
        {"no data at all", rleBmp(8, 1, 4, 2, {}), {}, true},
        {"8-bit runs in a 4-bit picture", rleBmp(4, 1, 4, 2, {4, 1, 0, 1}), {}, true},
        {"4-bit runs in an 8-bit picture", rleBmp(8, 2, 4, 2, {4, 1, 0, 1}), {}, true},
    };
}

}  // namespace zp::test
