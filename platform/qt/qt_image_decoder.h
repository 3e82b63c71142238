#pragma once
#include <cstdint>
#include <span>

#include "ui/image.h"

namespace zp {

// Decodes PNG, BMP, JPEG or GIF (its first frame) by content with Qt's image readers,
// within the limits of image.h, checked from the header before the pixels are read.
// Needs no application object, so the headless platform uses it too.
Image decodeImageWithQt(std::span<const uint8_t> bytes);

}  // namespace zp
