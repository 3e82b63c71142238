#pragma once
#include <cstdint>
#include <span>

#include "ui/image.h"
#include "ui/picture_decoder.h"

namespace zp {

// Decodes PNG, BMP, JPEG or GIF (its first frame) by content with Qt's image readers,
// reading the file as it goes; the size comes from the header, checked before a pixel is
// read. A JPEG's orientation tag is applied. PNG and JPEG pictures of 32-bit pixels
// decode straight into the sink's rows; others are converted into them a row at a time
// (never through Qt's thread pool). Needs no application object, so the headless platform
// uses it too. Photographs (a sink with a box: decoded reduced, and only whole) and WebP,
// HEIF and AVIF, which Qt has no reader for here, go to decodePicture (picture_codecs.h).
bool decodePictureWithQt(PictureFile& file, PictureSink& sink);

// The same from bytes in memory, for tests and tools: the empty Image when it cannot.
Image decodeImageWithQt(std::span<const uint8_t> bytes);

}  // namespace zp
