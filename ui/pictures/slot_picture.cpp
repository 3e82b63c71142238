/*
 * Opens a picture file, decodes it fitted to the slot's box and lays it on black, handing back a
 * shared, read-only image.
 */
#include "ui/pictures/slot_picture.h"

#include <exception>
#include <memory>

#include "ui/pictures/fitted_picture.h"

namespace zp {

Picture pictureForSlot(const PictureDecoder& decoder, const std::string& path, const SlotRequest& slot) {
    try {
        const std::unique_ptr<PictureFile> file = openPictureFile(path);
        if (!file || file->size() == 0) return nullptr;
        Image fitted = onBlack(decodeFitted(decoder, *file, boxOf(slot.size, slot.fit)), slot.size);
        // An image of zero width becomes null here, so callers need test only the pointer.
        if (fitted.width == 0) return nullptr;
        return std::make_shared<const Image>(std::move(fitted));
    } catch (const std::exception&) {
        return nullptr;  // no memory for it: the next picture is tried
    }
}

}  // namespace zp
