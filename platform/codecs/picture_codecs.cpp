/*
 * Chooses a decoder by the picture's format and holds the orientation helpers for the codecs. An
 * EXIF block goes through the tag reader to a number from 1 to 8, or 0 for none, which becomes a
 * mirror, a flip and a quarter turn. The row placer then applies these as each decoded row
 * arrives, so a turned picture needs no second full-size buffer.
 */
#include "platform/codecs/picture_codecs.h"

#include <algorithm>
#include <new>

#include "platform/codecs/codec_support.h"

namespace zp {

namespace codecs {

namespace {

// The bytes 00 2A give 0x2A read big-endian and 0x2A00 read little-endian. The result holds at
// most four bytes.
uint32_t readValue(const uint8_t* p, bool little, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = little ? v | uint32_t{p[i]} << (8 * i) : (v << 8) | p[i];
    return v;
}

}  // namespace

// Offsets in the block count from `data`, its byte-order mark. The first orientation entry met
// settles the answer, and a malformed one gives 0 without looking further.
int tiffOrientation(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    bool little = false;
    if (data[0] == 'I' && data[1] == 'I') little = true;
    else if (!(data[0] == 'M' && data[1] == 'M')) return 0;
    if (readValue(data + 2, little, 2) != 0x2A) return 0;
    uint32_t offset = readValue(data + 4, little, 4);
    // The limit of ten directories ends a chain whose offsets lead back to an earlier one.
    for (int directories = 0; offset != 0 && directories < 10; ++directories) {
        // The test against size comes before the subtraction, which is unsigned and would wrap.
        if (offset < 8 || offset > size || size - offset < 2) return 0;
        size_t at = offset;
        const uint32_t entries = readValue(data + at, little, 2);
        at += 2;
        for (uint32_t e = 0; e < entries; ++e, at += 12) {
            // `at` never passes size, since each step of 12 follows this check, so the subtraction
            // cannot wrap.
            if (size - at < 12) return 0;
            if (readValue(data + at, little, 2) != 0x0112) continue;
            const uint32_t type = readValue(data + at + 2, little, 2), count = readValue(data + at + 4, little, 4);
            const uint32_t value = readValue(data + at + 8, little, 2);
            return count == 1 && type == 3 && value >= 1 && value <= 8 ? static_cast<int>(value) : 0;
        }
        if (size - at < 4) return 0;
        offset = readValue(data + at, little, 4);
    }
    return 0;
}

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

// Mirror and flip act first, then the quarter turn clockwise. For a 3 x 2 picture with value 6 the
// result is 2 wide: source (0, 0) lands at (1, 0), and source (2, 1) at (0, 2), index 2 * 2 + 0 =
// 4.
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
        case PictureFormat::Webp: return codecs::decodeWebp(file, sink);
        case PictureFormat::Heif: return codecs::decodeHeif(file, sink);
        case PictureFormat::Avif: return codecs::decodeAvif(file, sink);
        case PictureFormat::None: break;
    }
    return false;
}

Image decodeImage(std::span<const uint8_t> bytes) { return decodeBytes(decodePicture, bytes); }

}  // namespace zp
