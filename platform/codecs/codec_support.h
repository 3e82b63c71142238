#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/picture_decoder.h"

namespace zp::codecs {

bool decodePng(PictureFile& file, PictureSink& sink);
bool decodeJpeg(PictureFile& file, PictureSink& sink);
bool decodeGif(PictureFile& file, PictureSink& sink);
bool decodeBmp(PictureFile& file, PictureSink& sink);
bool decodeWebp(PictureFile& file, PictureSink& sink);
bool decodeHeif(PictureFile& file, PictureSink& sink);
bool decodeAvif(PictureFile& file, PictureSink& sink);

// Straight 0xAARRGGBB over black as opaque 0xFFRRGGBB, each channel c * a / 255 rounded.
inline uint32_t overBlack(uint32_t argb) {
    const uint32_t a = argb >> 24;
    uint32_t rb = (argb & 0xFF00FFu) * a;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
    uint32_t g = ((argb >> 8) & 0xFFu) * a;
    g = (g + ((g >> 8) & 0xFFu) + 0x80u) & 0xFF00u;
    return 0xFF000000u | rb | g;
}

// A picture's orientation: mirrored and flipped first, then turned a quarter clockwise.
struct Orientation {
    bool mirror = false, flip = false, quarter = false;
    bool none() const { return !mirror && !flip && !quarter; }
};

// The orientation value in EXIF data (a TIFF header and its directories, after a JPEG's
// "Exif\0\0"), or 0: the first orientation entry of the picture's directories, when it is
// one unsigned short within 1 to 8.
int tiffOrientation(const uint8_t* data, size_t size);

// The orientation an EXIF orientation value (1 to 8) asks for; none for any other.
Orientation orientationFromExif(int value);

// Puts source row `sy` (sw pixels of a sw x sh picture) where the orientation takes it in
// `into`, the rows of the turned picture.
void placeRow(const uint32_t* row, int sy, int sw, int sh, Orientation turn, uint32_t* into);

}  // namespace zp::codecs
