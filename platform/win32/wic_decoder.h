#pragma once
#include <cstdint>
#include <span>

#include "ui/image.h"

namespace zp::win32 {

// Decodes PNG, BMP, JPEG or GIF (first frame) by content through the Windows Imaging
// Component; anything else, or a picture beyond the limits of image.h, is the empty Image.
// COM must be initialised on the calling thread.
Image decodeImageWithWic(std::span<const uint8_t> bytes);

}  // namespace zp::win32
