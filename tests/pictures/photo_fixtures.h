#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace zp::test {

// Photographs written at test time by the system's own encoders, each carrying the EXIF
// orientation `orientation` (1 to 8) as its format does: WebP in an EXIF chunk, HEIF and
// AVIF as their rotation and mirror properties. `pixels` are w x h opaque 0xRRGGBB, as
// stored (before the orientation is applied). Empty when the encoder is missing or fails.
std::vector<uint8_t> encodeWebpPhoto(std::span<const uint32_t> pixels, int w, int h, int orientation);
std::vector<uint8_t> encodeHeifPhoto(std::span<const uint32_t> pixels, int w, int h, int orientation,
                                     int thumbnailSide = 0);
std::vector<uint8_t> encodeAvifPhoto(std::span<const uint32_t> pixels, int w, int h, int orientation);

// A TIFF block (as in EXIF) holding only an orientation tag, little endian.
std::vector<uint8_t> exifWithOrientation(int orientation);

}  // namespace zp::test
