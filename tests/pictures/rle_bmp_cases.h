#pragma once
// Run-length coded BMPs, whole and damaged, and what the saver shows of each: shared by the
// headless decoder's table test and its comparison with the desktop's decoder.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/reliability/picture_fixtures.h"

namespace zp::test {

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
        {"8-bit runs, line ends and an absolute run", fixtures::runLengthBmp(8, 1, 4, 3, {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 0, 4, 4, 5, 6, 7, 0, 0, 0, 1}),
         {"4567", "2233", "1111"}, true},
        {"8-bit odd absolute run, then its padding", fixtures::runLengthBmp(8, 1, 4, 2, {0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 4, 5, 0, 1}),
         {"5555", "1234"}, true},
        {"4-bit runs by turns and an absolute run", fixtures::runLengthBmp(4, 2, 5, 2, {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1}),
         {"34567", "12121"}, true},
        {"4-bit odd absolute run, in whole byte pairs", fixtures::runLengthBmp(4, 2, 3, 2, {0, 3, 0x12, 0x30, 0, 0, 3, 0x45, 0, 1}),
         {"454", "123"}, true},
        // Damaged: runs past a row's end are cut off there (the desktop's decoder carries them
        // on into the row stored before, so these are compared by size only).
        {"8-bit runs past the row's end", fixtures::runLengthBmp(8, 1, 4, 2, {6, 1, 0, 0, 9, 2, 0, 1}), {"2222", "1111"}, false},
        {"8-bit absolute run past the row's end", fixtures::runLengthBmp(8, 1, 4, 2, {0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 4, 2, 0, 1}),
         {"2222", "1234"}, false},
        {"4-bit run past the row's end", fixtures::runLengthBmp(4, 2, 5, 2, {7, 0x12, 0, 0, 5, 0x33, 0, 1}), {"33333", "12121"}, false},
        {"a line ended early", fixtures::runLengthBmp(8, 1, 4, 3, {2, 1, 0, 0, 4, 2, 0, 0, 1, 3, 0, 1}), {"3...", "2222", "11.."}, false},
        {"a jump right and up", fixtures::runLengthBmp(8, 1, 4, 3, {1, 1, 0, 2, 1, 1, 1, 2, 0, 1}), {"....", "..2.", "1..."}, false},
        {"a second line end skips a row", fixtures::runLengthBmp(8, 1, 4, 3, {4, 1, 0, 0, 0, 0, 4, 2, 0, 1}), {"2222", "....", "1111"}, false},
        {"runs without line ends stay in their row", fixtures::runLengthBmp(8, 1, 4, 2, {4, 1, 4, 2, 0, 1}), {"....", "1111"}, false},
        {"the end of the picture comes early", fixtures::runLengthBmp(8, 1, 4, 2, {3, 1, 0, 1, 4, 2}), {"....", "111."}, false},
        {"the data cut short", fixtures::runLengthBmp(8, 1, 4, 3, {4, 1, 0, 0, 2, 2}), {"....", "22..", "1111"}, false},
        {"a jump past the picture ends it", fixtures::runLengthBmp(8, 1, 4, 2, {1, 1, 0, 2, 9, 9, 1, 2, 0, 1}), {"....", "1..."}, false},
        {"indices past the palette are black", fixtures::runLengthBmp(8, 1, 4, 1, {2, 12, 2, 3, 0, 1}, 4), {"..33"}, false},
        {"an absolute run cut short", fixtures::runLengthBmp(8, 1, 4, 2, {4, 1, 0, 0, 0, 4, 1, 2}), {}, true},
        {"rows stored top down, which runs cannot be", fixtures::runLengthBmp(8, 1, 4, -2, {4, 1, 0, 0, 4, 2, 0, 1}), {}, true},
        {"no data at all", fixtures::runLengthBmp(8, 1, 4, 2, {}), {}, true},
        {"8-bit runs in a 4-bit picture", fixtures::runLengthBmp(4, 1, 4, 2, {4, 1, 0, 1}), {}, true},
        {"4-bit runs in an 8-bit picture", fixtures::runLengthBmp(8, 2, 4, 2, {4, 1, 0, 1}), {}, true},
    };
}

}  // namespace zp::test
