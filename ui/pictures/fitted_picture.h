#pragma once
#include <span>

#include "ui/image.h"
#include "ui/picture_decoder.h"

namespace zp {

// Photographs decoded to the size they are shown at, for tests, tools and benchmarks (the
// saver loads them with loadPicture and a box, ui/image_loader.h): the decoder is told the
// box (it may decode reduced, see PictureSink::box), and the picture it gives is scaled to
// the box with the filter of resample.h. A file cut short or damaged gives no picture.

// The picture in `file` fitted to `box`; the empty Image when it cannot be decoded, is
// beyond the limits of image.h, or memory runs out.
Image decodeFitted(const PictureDecoder& decoder, PictureFile& file, const PictureBox& box);
Image decodeFitted(const PictureDecoder& decoder, std::span<const uint8_t> bytes, const PictureBox& box);

}  // namespace zp
