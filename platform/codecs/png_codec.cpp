/*
 * Decodes a PNG from a file into the sink's pixels, flattened over black. The public function
 * creates the libpng structures and owns the buffers; the inner one reads the header, asks for
 * four channels per pixel, and then takes one of three ways: a kept part row by row, 8-bit pixels
 * straight into the sink, or 16-bit pixels through a wide buffer. libpng's errors jump back to the
 * inner function, while C++ exceptions are caught outside it, so both ways out destroy the
 * structures.
 */
#include <png.h>

#include <csetjmp>
#include <vector>

#include "platform/codecs/codec_support.h"
#include "ui/image.h"

namespace zp::codecs {

namespace {

struct PngSource {
    PictureFile& file;
    int64_t at = 0;
};

// libpng expects exactly n bytes and has no short count to return, so a short read becomes an
// error, which does not come back here.
void readFromFile(png_structp png, png_bytep into, size_t n) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->file.readAt(source->at, into, n) != n) png_error(png, "truncated");
    source->at += static_cast<int64_t>(n);
}

void quietWarning(png_structp, png_const_charp) {}
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// One 16-bit pixel (R, G, B, A in native order) over black: each channel to 8 bits, c / 257
// rounded, then flattened as 8-bit pixels are, which is what the desktop decoder gives.
uint32_t wideOverBlack(const uint16_t* p) {
    // For 0x0180 this is (384 - 1 + 128) >> 8 = 1, and for 0xFFFF (65535 - 255 + 128) >> 8 = 255.
    auto narrow = [](uint32_t c) { return (c - (c >> 8) + 0x80u) >> 8; };
    return overBlack(narrow(p[3]) << 24 | narrow(p[0]) << 16 | narrow(p[1]) << 8 | narrow(p[2]));
}

// References to vectors that decodePng owns: a long jump out of decodeWith skips destructors, so
// the storage has to live outside it.
struct PngState {
    PictureSink& sink;
    std::vector<png_bytep>& rows;
    std::vector<uint16_t>& wide;
    std::vector<uint32_t>& narrow;
};

// Only the part the sink keeps: every row decoded in turn (so that damage anywhere is met
// as it is met whole), the part's columns of the part's rows kept.
bool readPart(png_structp png, PngState& state, int width, int height, bool sixteen, bool alpha) {
    const Rect part = state.sink.part(width, height);
    uint32_t* into = state.sink.pixelsForPart(width, height);
    if (!into) return false;
    if (sixteen) state.wide.assign(static_cast<size_t>(width) * 4, 0);
    else state.narrow.assign(static_cast<size_t>(width), 0);
    // Either buffer holds one full row at four samples a pixel, the layout decodeWith has set up.
    png_bytep row = sixteen ? reinterpret_cast<png_bytep>(state.wide.data()) : reinterpret_cast<png_bytep>(state.narrow.data());
    for (int y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        if (y < part.y || y >= part.bottom()) continue;
        // With part.y at 10, row 12 of the picture goes to row 2 of the kept pixels.
        uint32_t* out = into + static_cast<size_t>(y - part.y) * part.w;
        for (int x = part.x; x < part.right(); ++x) {
            // Wide pixels come out of wideOverBlack already flattened; only the 8-bit ones still
            // need it.
            const uint32_t p = sixteen ? wideOverBlack(state.wide.data() + size_t(x) * 4) : state.narrow[x];
            *out++ = alpha && !sixteen ? overBlack(p) : p;
        }
    }
    return true;
}

// Everything libpng may leave by its long jump: no object here has a destructor to run.
bool decodeWith(png_structp png, png_infop info, PngState& state) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (!withinPictureLimits(width, height)) return false;
    // Transparency may also come from a tRNS chunk, which png_set_expand turns into an alpha
    // channel.
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    const bool sixteen = depth == 16;
    if (sixteen) {
        // PNG stores 16-bit samples high byte first; swapped, they read as uint16_t on a
        // little-endian machine.
        png_set_swap(png);
        png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
    } else {
        // Bytes in the order B, G, R, A read as 0xAARRGGBB in a little-endian uint32_t. The filler
        // supplies an opaque alpha where the picture has none.
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Gives 7 for an interlaced picture and 1 otherwise. It must come before png_read_update_info,
    // which fixes the row layout.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The buffers below are sized for 8 or 4 bytes a pixel, so a row of another length would not
    // fit them.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * (sixteen ? 8 : 4)) return false;
    // An interlaced picture has its rows revisited by later passes, so it is decoded whole even
    // when the sink keeps a part.
    if (passes == 1 && state.sink.keepsPart())
        return readPart(png, state, static_cast<int>(width), static_cast<int>(height), sixteen, alpha);
    uint32_t* into = state.sink.pixelsFor(static_cast<int>(width), static_cast<int>(height));
    if (!into) return false;
    if (!sixteen) {
        for (png_uint_32 y = 0; y < height; ++y) state.rows[y] = reinterpret_cast<png_bytep>(into + size_t{y} * width);
        png_read_image(png, state.rows.data());
        if (alpha)
            for (size_t i = 0; i < size_t{width} * height; ++i) into[i] = overBlack(into[i]);
        return true;
    }
    // 16-bit rows: one at a time, or the whole picture when interlaced passes revisit them.
    const size_t keptRows = passes > 1 ? height : 1;
    // An interlaced 100 x 50 picture keeps 50 rows of 400 samples, a plain one just a single row.
    state.wide.assign(keptRows * width * 4, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            uint16_t* row = state.wide.data() + (passes > 1 ? size_t{y} * width * 4 : 0);
            png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
            // Before the last pass an interlaced row still has gaps, so conversion waits for it.
            if (pass == passes - 1)
                for (png_uint_32 x = 0; x < width; ++x) into[size_t{y} * width + x] = wideOverBlack(row + x * 4);
        }
    return true;
}

}  // namespace

bool decodePng(PictureFile& file, PictureSink& sink) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{file};
    png_set_read_fn(png, &source, readFromFile);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    std::vector<png_bytep> rows;
    std::vector<uint16_t> wide;
    std::vector<uint32_t> narrow;
    bool ok = false;
    try {
        // The height is not known yet, so there is a pointer for each row of the tallest picture
        // the limits above admit.
        rows.resize(kMaxImageSide);
        PngState state{sink, rows, wide, narrow};
        ok = decodeWith(png, info, state);
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

}  // namespace zp::codecs
