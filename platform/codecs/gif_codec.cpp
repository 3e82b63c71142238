#include <gif_lib.h>

#include <algorithm>

#include "platform/codecs/codec_support.h"
#include "ui/image.h"

namespace zp::codecs {

namespace {

struct GifSource {
    PictureFile& file;
    int64_t at = 0;
};

int readFromFile(GifFileType* gif, GifByteType* into, int n) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const size_t got = n > 0 ? source->file.readAt(source->at, into, static_cast<size_t>(n)) : 0;
    source->at += static_cast<int64_t>(got);
    return static_cast<int>(got);
}

struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

// A colour of the frame's map as opaque 0xFFRRGGBB: black for the transparent index and for
// one past the map (transparent pixels are flattened onto black).
uint32_t colourOf(const ColorMapObject* map, int index, int transparent) {
    if (!map || index == transparent || index >= map->ColorCount) return 0xFF000000u;
    const GifColorType& c = map->Colors[index];
    return 0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
}

}  // namespace

// The first frame on the picture's logical screen, which the background colour fills where
// the frame does not reach. A frame cut short or damaged shows the pixels decoded before.
bool decodeGif(PictureFile& file, PictureSink& sink) {
    GifSource source{file};
    int error = 0;
    GifCloser closer{DGifOpen(&source, readFromFile, &error)};
    GifFileType* gif = closer.gif;
    if (!gif) return false;
    const int w = gif->SWidth, h = gif->SHeight;
    if (!withinPictureLimits(w, h)) return false;
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == TERMINATE_RECORD_TYPE) return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
            continue;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    uint32_t* into = sink.pixelsFor(w, h);
    if (!into) return false;
    const uint32_t background = colourOf(map, gif->SBackGroundColor, transparent);
    std::fill(into, into + static_cast<size_t>(w) * h, background);
    if (frame.Width <= 0 || frame.Height <= 0) return true;
    // Pixel by pixel, so a frame cut short or garbled keeps every pixel decoded before.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int fy = frame.Interlace ? start[pass] : 0; fy < frame.Height; fy += frame.Interlace ? step[pass] : 1) {
            const int y = frame.Top + fy;
            for (int fx = 0; fx < frame.Width; ++fx) {
                GifPixelType index = 0;
                if (DGifGetLine(gif, &index, 1) == GIF_ERROR) return true;
                const int x = frame.Left + fx;
                if (y >= 0 && y < h && x >= 0 && x < w) into[static_cast<size_t>(y) * w + x] = colourOf(map, index, transparent);
            }
        }
    return true;
}

}  // namespace zp::codecs
