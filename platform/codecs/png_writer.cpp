/*
 * Writes 0xRRGGBB pixels as an 8-bit RGB PNG in memory. The public function checks the size and
 * owns the libpng structures and vectors; the inner one sends the header, the resolution and then
 * the rows, with libpng appending its output to a vector. An error jumps back to the inner
 * function's start, and whatever was written by then is dropped.
 */
#include <png.h>

#include <csetjmp>
#include <vector>

#include "platform/codecs/picture_encoders.h"

namespace zp {

namespace {

void appendToVector(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Has to exist though it does nothing: given a null flush function, libpng uses its own, which
// treats the io pointer as a FILE.
void noFlush(png_structp) {}
void quietWarning(png_structp, png_const_charp) {}
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Everything libpng may leave by its long jump: no object here has a destructor to run.
bool encodeWith(png_structp png, png_infop info, std::span<const uint32_t> pixels, int width, int height,
                std::vector<uint8_t>& row, std::vector<uint8_t>& out) {
    // Set before the writing calls below, since quietError jumps to wherever this was last set.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, appendToVector, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 100 / 0.0254 is 3937.008, and pHYs holds whole numbers.
    constexpr png_uint_32 kDotsPerMetre = 3937;  // 100 per inch
    png_set_pHYs(png, info, kDotsPerMetre, kDotsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* p = pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // The pixel 0x336699 becomes the bytes 33, 66, 99, and its top byte is dropped.
            row[x * 3] = static_cast<uint8_t>(p[x] >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(p[x] >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(p[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::vector<uint8_t> encodePng(std::span<const uint32_t> pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    // The row is made here, not in encodeWith, where a long jump would skip its destructor.
    std::vector<uint8_t> out, row(static_cast<size_t>(width) * 3);
    const bool ok = info && encodeWith(png, info, pixels, width, height, row, out);
    // Also reached when info is null, which libpng accepts here.
    png_destroy_write_struct(&png, &info);
    return ok ? out : std::vector<uint8_t>{};
}

}  // namespace zp
