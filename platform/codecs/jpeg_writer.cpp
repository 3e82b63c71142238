/*
 * Compresses 0xRRGGBB pixels into a JPEG held in memory. The public function checks the size, sets
 * up the error handling and owns the buffers, while an inner function makes the libjpeg calls that
 * can fail. An error there jumps back to the inner function's start, which returns false, and the
 * caller then destroys the compressor and returns an empty vector.
 */
#include <cstdio>  // before jpeglib.h, which uses FILE and size_t
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <vector>

#include "platform/codecs/picture_encoders.h"

namespace zp {

namespace {

// The manager must stay the first member: errorExit gets a pointer to it and casts that to the
// whole struct to reach the jump buffer.
struct ErrorManager {
    jpeg_error_mgr manager{};
    jmp_buf jump;
};

// The library requires this handler not to return, and its default one ends the process.
void errorExit(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void quietMessage(j_common_ptr) {}

// Everything the library may leave by its long jump: no object here has a destructor to run.
bool encodeWith(jpeg_compress_struct& info, ErrorManager& errors, std::span<const uint32_t> pixels, int width,
                int height, int quality, std::vector<uint8_t>& row, unsigned char*& memory, unsigned long& size) {
    if (setjmp(errors.jump)) return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // A quality of 0 is taken as 1 and 150 as 100; TRUE keeps the quantisation tables within
    // baseline limits. It comes after jpeg_set_defaults, which would reset the tables.
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        const uint32_t* p = pixels.data() + static_cast<size_t>(info.next_scanline) * width;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<uint8_t>(p[x] >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(p[x] >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(p[x]);
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

std::vector<uint8_t> encodeJpeg(std::span<const uint32_t> pixels, int width, int height, int quality) {
    // 65500 is the longest side libjpeg accepts, a little below the format's own 65535.
    if (width <= 0 || height <= 0 || width > 65500 || height > 65500 ||
        pixels.size() != static_cast<size_t>(width) * height)
        return {};
    ErrorManager errors;
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = errorExit;
    errors.manager.output_message = quietMessage;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    // Null and zero make jpeg_mem_dest allocate the buffer with malloc; it belongs to the caller,
    // and jpeg_destroy_compress does not free it.
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    const bool ok = encodeWith(info, errors, pixels, width, height, quality, row, memory, size);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out;
    if (ok && memory) out.assign(memory, memory + size);
    std::free(memory);
    return out;
}

}  // namespace zp
