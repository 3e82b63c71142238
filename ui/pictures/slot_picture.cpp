#include "ui/pictures/slot_picture.h"

#include <exception>
#include <memory>

namespace zp {

namespace {

// The decoded picture, at its own size, until it is fitted.
class WholePicture final : public PictureSink {
public:
    uint32_t* pixelsFor(int width, int height) override {
        if (asked_ || !withinPictureLimits(width, height)) return nullptr;
        asked_ = true;
        image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        image.width = width;
        image.height = height;
        return image.pixels.data();
    }
    Image image;

private:
    bool asked_ = false;
};

}  // namespace

Picture pictureForSlot(const PictureDecoder& decoder, const std::string& path, const SlotRequest& slot) {
    try {
        const std::unique_ptr<PictureFile> file = openPictureFile(path);
        if (!file || file->size() == 0) return nullptr;
        WholePicture whole;
        if (!decoder(*file, whole) || whole.image.width == 0) return nullptr;
        Image fitted = fitToSlot(whole.image, slot.size, slot.fit);
        if (fitted.width == 0) return nullptr;
        return std::make_shared<const Image>(std::move(fitted));
    } catch (const std::exception&) {
        return nullptr;  // no memory for it: the next picture is tried
    }
}

}  // namespace zp
