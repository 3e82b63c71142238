/*
 * Turns palette indices into the bytes of a one-frame GIF, built in memory. The input is checked
 * first, then the palette becomes a colour map, and giflib writes the screen, the image header and
 * the rows through a callback that appends to a vector. A failure along the way gives an empty
 * vector, not a partial file.
 */
#include <gif_lib.h>

#include <bit>
#include <vector>

#include "platform/codecs/picture_encoders.h"

namespace zp {

namespace {

int appendToVector(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

}  // namespace

std::vector<uint8_t> encodeGif(std::span<const uint8_t> indices, int width, int height,
                               std::span<const uint32_t> palette) {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || palette.size() < 2 || palette.size() > 256 ||
        indices.size() != static_cast<size_t>(width) * height)
        return {};
    for (uint8_t i : indices)
        if (i >= palette.size()) return {};
    // A GIF colour table holds a power of two entries and GifMakeMapObject refuses other counts: 5
    // colours make a table of 8 whose last three stay black.
    const int colours = static_cast<int>(std::bit_ceil(palette.size()));
    std::vector<GifColorType> table(static_cast<size_t>(colours), GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); ++i)
        table[i] = {static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                    static_cast<GifByteType>(palette[i])};
    ColorMapObject* map = GifMakeMapObject(colours, table.data());
    if (!map) return {};
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendToVector, &error);
    bool ok = gif != nullptr;
    if (ok) {
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
        // EGifPutLine takes a row it may write to, so the const indices are copied out a row at a
        // time.
        std::vector<GifPixelType> line(static_cast<size_t>(width));
        for (int y = 0; ok && y < height; ++y) {
            const uint8_t* row = indices.data() + static_cast<size_t>(y) * width;
            line.assign(row, row + width);
            ok = EGifPutLine(gif, line.data(), width) != GIF_ERROR;
        }
        // Closing writes the trailer and can fail as well, so its result counts too.
        if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
    }
    GifFreeMapObject(map);
    return ok ? out : std::vector<uint8_t>{};
}

}  // namespace zp
