#include <avif/avif.h>

#include <memory>
#include <vector>

#include "platform/codecs/codec_support.h"
#include "ui/image.h"

namespace zp::codecs {

namespace {

struct DecoderDeleter {
    void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
};

// The file's turn (irot: a quarter turns anticlockwise) and then mirror (imir), as the EXIF
// orientation that does the same.
Orientation orientationOf(const avifImage* image) {
    const int quarters = image->transformFlags & AVIF_TRANSFORM_IROT ? image->irot.angle & 3 : 0;
    // The mirror: 0 none, 1 top and bottom exchanged, 2 left and right.
    const int mirror = image->transformFlags & AVIF_TRANSFORM_IMIR ? (image->imir.mode ? 2 : 1) : 0;
    static const int exif[4][3] = {{1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};
    return orientationFromExif(exif[quarters][mirror]);
}

}  // namespace

// The first picture of the file (still, or the first of a sequence), turned and mirrored
// as the file says, flattened onto black. The whole file is read first; one the library
// cannot decode whole gives no picture.
bool decodeAvif(PictureFile& file, PictureSink& sink) {
    const auto bytes = file.read(0, static_cast<size_t>(file.size()));
    if (!bytes || static_cast<int64_t>(bytes->size()) != file.size()) return false;
    const std::unique_ptr<avifDecoder, DecoderDeleter> decoder(avifDecoderCreate());
    if (!decoder) return false;
    decoder->maxThreads = 1;
    decoder->imageSizeLimit = static_cast<uint32_t>(kMaxImagePixels);
    decoder->imageDimensionLimit = kMaxImageSide;
    if (avifDecoderSetIOMemory(decoder.get(), bytes->data(), bytes->size()) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK || avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK)
        return false;
    const avifImage* image = decoder->image;
    const int w = static_cast<int>(image->width), h = static_cast<int>(image->height);
    if (!withinPictureLimits(w, h)) return false;
    const Orientation turn = orientationOf(image);
    uint32_t* into = turn.quarter ? sink.pixelsFor(h, w) : sink.pixelsFor(w, h);
    if (!into) return false;
    std::vector<uint32_t> asStored;
    if (!turn.none()) asStored.resize(static_cast<size_t>(w) * h);
    uint32_t* decoded = turn.none() ? into : asStored.data();
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = AVIF_RGB_FORMAT_BGRA;  // the bytes of pixels 0xAARRGGBB, on a little-endian system
    rgb.depth = 8;
    rgb.pixels = reinterpret_cast<uint8_t*>(decoded);
    rgb.rowBytes = static_cast<uint32_t>(w) * 4;
    if (avifImageYUVToRGB(image, &rgb) != AVIF_RESULT_OK) return false;
    const size_t count = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < count; ++i) decoded[i] = overBlack(decoded[i]);
    if (!turn.none())
        for (int y = 0; y < h; ++y) placeRow(decoded + static_cast<size_t>(y) * w, y, w, h, turn, into);
    return true;
}

}  // namespace zp::codecs
