#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zp {

// Writing pictures, for the tools and the tests' fixtures: `pixels` holds `width` x `height`
// opaque pixels 0xRRGGBB (the top byte is not written), row after row. Each gives the file's
// bytes, or nothing when the pixels do not fit the size or the library fails.

// 8-bit RGB, marked 100 dots per inch, compressed as the library does by default.
std::vector<uint8_t> encodePng(std::span<const uint32_t> pixels, int width, int height);

// 24-bit, rows bottom up, after a 40-byte info header.
std::vector<uint8_t> encodeBmp(std::span<const uint32_t> pixels, int width, int height);

// Baseline JPEG at the given quality (1 to 100), colour subsampled as the library does by default.
std::vector<uint8_t> encodeJpeg(std::span<const uint32_t> pixels, int width, int height, int quality);

// A GIF89a of one frame: each pixel an index into `palette` (0xRRGGBB, 2 to 256 colours, its
// size rounded up to a power of two with black).
std::vector<uint8_t> encodeGif(std::span<const uint8_t> indices, int width, int height,
                               std::span<const uint32_t> palette);

// Writes the bytes to a file, replacing it; false when it cannot (or when `bytes` is empty).
bool writePictureFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace zp
