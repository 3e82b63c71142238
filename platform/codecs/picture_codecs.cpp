#include "platform/codecs/picture_codecs.h"

#include <algorithm>
#include <new>

#include "platform/codecs/codec_support.h"

namespace zp {

namespace codecs {

Orientation orientationFromExif(int value) {
    switch (value) {
        case 2: return {true, false, false};
        case 3: return {true, true, false};
        case 4: return {false, true, false};
        case 5: return {false, true, true};
        case 6: return {false, false, true};
        case 7: return {true, false, true};
        case 8: return {true, true, true};
        default: return {};
    }
}

void placeRow(const uint32_t* row, int sy, int sw, int sh, Orientation turn, uint32_t* into) {
    const int py = turn.flip ? sh - 1 - sy : sy;
    const int dw = turn.quarter ? sh : sw;
    for (int sx = 0; sx < sw; ++sx) {
        const int px = turn.mirror ? sw - 1 - sx : sx;
        const int dx = turn.quarter ? sh - 1 - py : px, dy = turn.quarter ? px : py;
        into[static_cast<size_t>(dy) * dw + dx] = row[sx];
    }
}

}  // namespace codecs

bool decodePicture(PictureFile& file, PictureSink& sink) {
    if (file.size() <= 0 || file.size() > kMaxImageFileBytes) return false;
    switch (pictureFormatOf(file)) {
        case PictureFormat::Png: return codecs::decodePng(file, sink);
        case PictureFormat::Jpeg: return codecs::decodeJpeg(file, sink);
        case PictureFormat::Gif: return codecs::decodeGif(file, sink);
        case PictureFormat::Bmp: return codecs::decodeBmp(file, sink);
        case PictureFormat::Webp:
        case PictureFormat::Heif:
        case PictureFormat::Avif:
        case PictureFormat::None: break;
    }
    return false;
}

Image decodeImage(std::span<const uint8_t> bytes) { return decodeBytes(decodePicture, bytes); }

}  // namespace zp
