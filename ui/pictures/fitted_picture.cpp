/*
 * Decodes a picture and brings it to its box in two steps: the decoder learns the box through the
 * sink and may already reduce the picture, then fittedToBox does the rest. A failed decode or a
 * lack of memory while decoding gives the empty picture.
 */
#include "ui/pictures/fitted_picture.h"

#include <new>

#include "ui/pictures/resample.h"

namespace zp {

namespace {

class BoxedSink final : public PictureSink {
public:
    explicit BoxedSink(const PictureBox& box) : box_(box) {}
    Image image;
    PictureBox box() const override { return box_; }
    uint32_t* pixelsFor(int width, int height) override {
        if (image.width || !withinPictureLimits(width, height)) return nullptr;
        image.pixels.resize(static_cast<size_t>(width) * height);
        image.width = width;
        image.height = height;
        return image.pixels.data();
    }

private:
    PictureBox box_;
};

}  // namespace

Image decodeFitted(const PictureDecoder& decoder, PictureFile& file, const PictureBox& box) {
    BoxedSink sink(box);
    try {
        if (!decoder(file, sink) || sink.image.width == 0) return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    // An empty box asks for the picture's own size, so the decoded pixels are moved out unscaled.
    return box.empty() ? std::move(sink.image) : fittedToBox(sink.image, box);
}

Image decodeFitted(const PictureDecoder& decoder, std::span<const uint8_t> bytes, const PictureBox& box) {
    const std::unique_ptr<PictureFile> file = memoryPictureFile(bytes);
    return file ? decodeFitted(decoder, *file, box) : Image{};
}

}  // namespace zp
