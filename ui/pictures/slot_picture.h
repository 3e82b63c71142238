#pragma once
#include <string>

#include "ui/image.h"
#include "ui/picture_decoder.h"
#include "ui/pictures/fitted_layout.h"

namespace zp {

// What a slot asks of a picture: its size and how the picture meets it.
struct SlotRequest {
    SlotSize size;
    SlotFit fit = SlotFit::Whole;
};

// A picture file decoded by its content and made into a picture of the slot's size; null
// when the file cannot be used (not a picture, beyond the limits of image.h, cut short or
// unreadable). Nothing is said on stderr: a photo library holds other files too.
// The one place where a folder's photographs are decoded.
Picture pictureForSlot(const PictureDecoder& decoder, const std::string& path, const SlotRequest& slot);

}  // namespace zp
