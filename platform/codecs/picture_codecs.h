#pragma once
#include <cstdint>
#include <span>

#include "ui/image.h"
#include "ui/picture_decoder.h"

namespace zp {

// Decodes PNG, BMP, JPEG or GIF (its first frame) by content with the system's image
// libraries and a BMP reader of our own, reading the file as it goes; the size comes from
// the header, checked before a pixel is read. A JPEG's orientation tag is applied and
// transparent pixels are flattened onto black, pixel for pixel as the desktop program's
// decoder does. Needs no toolkit; a damaged file gives false, never a crash.
bool decodePicture(PictureFile& file, PictureSink& sink);

// The same from bytes in memory, for tests and tools: the empty Image when it cannot.
Image decodeImage(std::span<const uint8_t> bytes);

}  // namespace zp
