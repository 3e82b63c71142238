// The EXIF orientation of a JPEG, read from the segments at its start (built on Linux too).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/exif_orientation.h"

namespace zp::win32 {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds small picture files in memory and checks which orientation exifOrientation() finds in
// them, 0 meaning none. The helpers nest: entry() makes one directory entry, tiff() gathers
// entries behind a header, exif() wraps that in an APP1 segment, and the tests join segments after
// kStart. The first test varies what a file contains; the second cuts a file short or spoils its
// offset or entry count.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes u16(uint16_t v, bool big) { return big ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)}; }
// The halves change places as well as the bytes in them: 8 becomes 00 00 00 08 big-endian and 08
// 00 00 00 little-endian.
Bytes u32(uint32_t v, bool big) { return big ? u16(v >> 16, big) + u16(v & 0xFFFF, big) : u16(v & 0xFFFF, big) + u16(v >> 16, big); }

// One directory entry holding a single value of `type`.
Bytes entry(uint16_t tag, uint16_t type, uint32_t count, uint16_t value, bool big) {
    // Comes to 12 bytes. The value field is four bytes wide and a short fills its first two in
    // either byte order, so the zeros come after it.
    return u16(tag, big) + u16(type, big) + u32(count, big) + u16(value, big) + u16(0, big);
}

// A TIFF body with its first directory at offset 8.
Bytes tiff(const std::vector<Bytes>& entries, bool big) {
    Bytes out = Bytes{uint8_t(big ? 'M' : 'I'), uint8_t(big ? 'M' : 'I')} + u16(42, big) + u32(8, big) +
                u16(static_cast<uint16_t>(entries.size()), big);
    for (const Bytes& e : entries) out = out + e;
    // A next-directory offset of 0 ends the chain of directories.
    return out + u32(0, big);
}

Bytes segment(uint8_t marker, const Bytes& body) {
    // The length counts its own two bytes but not the marker, and is big-endian even around a
    // little-endian TIFF body: the 3 bytes in kPictureData give 5. A body over 65533 bytes would
    // wrap in the cast.
    return Bytes{0xFF, marker} + u16(static_cast<uint16_t>(body.size() + 2), true) + body;
}

Bytes exif(const Bytes& tiffBody) { return segment(0xE1, Bytes{'E', 'x', 'i', 'f', 0, 0} + tiffBody); }

const Bytes kStart{0xFF, 0xD8};
const Bytes kJfif = segment(0xE0, Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
const Bytes kPictureData = segment(0xDA, Bytes{1, 2, 3});

TEST(ExifOrientation, FromTheSegmentsAtTheStart) {
    auto orientation = [](uint16_t v, bool big) { return entry(0x0112, 3, 1, v, big); };
    const Bytes other = entry(0x010F, 2, 4, 0x4142, true);  // a maker's name
    // Has the same marker as exif() but not its "Exif" header, so the search has to go on to the
    // next APP1 segment.
    const Bytes xmp = segment(0xE1, Bytes{'h', 't', 't', 'p', ':', '/', '/'});
    const struct {
        const char* what;
        Bytes file;
        int expected;
    } cases[] = {
        {"big-endian, right after the start", kStart + exif(tiff({orientation(6, true)}, true)) + kPictureData, 6},
        {"little-endian", kStart + exif(tiff({orientation(8, false)}, false)) + kPictureData, 8},
        {"after a JFIF segment and other tags", kStart + kJfif + exif(tiff({other, orientation(3, true)}, true)), 3},
        {"after another APP1 segment", kStart + xmp + exif(tiff({orientation(5, true)}, true)), 5},
        {"after fill bytes", kStart + Bytes{0xFF} + exif(tiff({orientation(2, true)}, true)), 2},
        {"as stored", kStart + exif(tiff({orientation(1, true)}, true)), 1},
        {"no EXIF block", kStart + kJfif + kPictureData, 0},
        {"EXIF after the picture data", kStart + kPictureData + exif(tiff({orientation(6, true)}, true)), 0},
        {"no orientation in it", kStart + exif(tiff({other}, true)), 0},
        {"orientation 9", kStart + exif(tiff({orientation(9, true)}, true)), 0},
        {"orientation 0", kStart + exif(tiff({orientation(0, true)}, true)), 0},
        {"orientation as a long", kStart + exif(tiff({entry(0x0112, 4, 1, 6, true)}, true)), 0},
        {"two orientations", kStart + exif(tiff({entry(0x0112, 3, 2, 6, true)}, true)), 0},
        {"no JPEG", Bytes{0x89, 'P', 'N', 'G'} + exif(tiff({orientation(6, true)}, true)), 0},
        {"empty", Bytes{}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(exifOrientation(c.file), c.expected) << c.what;
}

TEST(ExifOrientation, AnythingCutShortOrPointingOutsideIsNone) {
    const Bytes whole = kStart + exif(tiff({entry(0x0112, 3, 1, 6, true)}, true));
    ASSERT_EQ(exifOrientation(whole), 6);
    // Every shorter head: the segment's length runs past it, so nothing is read beyond it.
    for (size_t n = 0; n < whole.size(); ++n)
        EXPECT_EQ(exifOrientation(std::span(whole).first(n)), 0) << n << " bytes";

    // With one entry the body is 26 bytes: 8 of header, 2 of count, 12 of entry, 4 of closing
    // offset. Byte 7 is the low byte of the big-endian directory offset, byte 8 the high byte of
    // the entry count.
    Bytes farDirectory = tiff({entry(0x0112, 3, 1, 6, true)}, true);
    farDirectory[7] = 0xF0;  // the first directory at 0xF0, past the end
    EXPECT_EQ(exifOrientation(kStart + exif(farDirectory)), 0);
    Bytes manyEntries = tiff({entry(0x0112, 3, 1, 6, true)}, true);
    manyEntries[8] = 0x7F;   // 0x7F01 entries claimed, one there: the one found comes first
    EXPECT_EQ(exifOrientation(kStart + exif(manyEntries)), 6);
    Bytes missingEntries = tiff({entry(0x010F, 2, 4, 0x4142, true)}, true);
    missingEntries[8] = 0x7F;  // the entries after the first lie outside: no orientation
    EXPECT_EQ(exifOrientation(kStart + exif(missingEntries)), 0);
    // Here the segment's length is right, but the TIFF body ends after its byte-order mark, before
    // any directory offset.
    EXPECT_EQ(exifOrientation(kStart + segment(0xE1, Bytes{'E', 'x', 'i', 'f', 0, 0, 'M', 'M'})), 0);
}

}  // namespace
}  // namespace zp::win32
