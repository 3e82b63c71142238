#pragma once
#include <cstdint>
#include <span>

#include "ui/image.h"
#include "ui/picture_decoder.h"

namespace zp {

// Decodes PNG, BMP, JPEG, GIF (its first frame), WebP, HEIF or AVIF by content with the
// system's image libraries and a BMP reader of our own, reading the file as it goes (the
// last three whole first); the size comes from the header, checked before a pixel is read.
// For a box (PictureSink::box) a JPEG is decoded reduced by its scaled transform and a
// HEIF may give a thumbnail large enough. The orientation a JPEG's or WebP's EXIF tag or
// a HEIF's or AVIF's own transforms ask for is applied and
// transparent pixels are flattened onto black, pixel for pixel as the desktop program's
// decoder does. Needs no toolkit; a damaged file gives false, never a crash.
bool decodePicture(PictureFile& file, PictureSink& sink);

// The same from bytes in memory, for tests and tools: the empty Image when it cannot.
Image decodeImage(std::span<const uint8_t> bytes);

}  // namespace zp
