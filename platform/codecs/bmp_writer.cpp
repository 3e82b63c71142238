/*
 * Turns rows of 0xAARRGGBB pixels, top row first, into a whole 24-bit uncompressed BMP in memory,
 * or into an empty vector when the dimensions and pixel count disagree or the file would be too
 * large.
 */
#include "platform/codecs/picture_encoders.h"

namespace zp {

std::vector<uint8_t> encodeBmp(std::span<const uint32_t> pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return {};
    // BMP rows fill whole groups of 4 bytes: 5 pixels take 15 bytes, so the stride is 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    const size_t data = stride * static_cast<size_t>(height), offset = 14 + 40;
    // The header's size fields have 32 bits and would wrap beyond this.
    if (offset + data > UINT32_MAX) return {};
    std::vector<uint8_t> out;
    out.reserve(offset + data);
    // Lowest byte first, whatever the machine's own byte order.
    auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    put(static_cast<uint32_t>(offset + data), 4);
    put(0, 4);  // reserved
    put(static_cast<uint32_t>(offset), 4);
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);  // positive: bottom up
    put(1, 2);                              // planes
    put(24, 2);
    put(0, 4);  // no compression
    put(static_cast<uint32_t>(data), 4);
    put(3937, 4);  // 100 dots per inch, each way
    put(3937, 4);
    put(0, 4);  // colours used, colours important
    put(0, 4);
    // Must agree with the positive height written above, or the picture appears upside down.
    for (int y = height - 1; y >= 0; --y) {
        const uint32_t* p = pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // Blue, green, red; the alpha byte is dropped, not blended.
            out.push_back(static_cast<uint8_t>(p[x]));
            out.push_back(static_cast<uint8_t>(p[x] >> 8));
            out.push_back(static_cast<uint8_t>(p[x] >> 16));
        }
        out.resize(out.size() + stride - static_cast<size_t>(width) * 3, 0);
    }
    return out;
}

}  // namespace zp
