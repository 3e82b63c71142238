#pragma once
#include <cstdint>
#include <span>

namespace zp::win32 {

// How the camera asks for a JPEG to be turned, from the EXIF block among the segments at
// the start of the file (`head`: the file's first bytes, up to the picture data): its
// orientation 1 to 8, or 0 when the head has no EXIF block, no orientation in it, or an
// orientation out of range. Anything cut short or pointing outside the head counts as none.
int exifOrientation(std::span<const uint8_t> head);

// The orientation in an EXIF block on its own (a WebP's EXIF chunk): a TIFF structure,
// after the "Exif\0\0" of a JPEG's block where a writer kept it; 0 as above.
int exifBlockOrientation(std::span<const uint8_t> block);

// The most of a file's start exifOrientation needs: the segments before an EXIF block, and
// the block (at most 64 KiB).
inline constexpr size_t kExifHeadBytes = 128 * 1024;

}  // namespace zp::win32
