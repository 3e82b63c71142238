/*
 * Shrinks pictures by averaging blocks of source pixels, and keeps each copy beside its original.
 * A call first hands back pictures that need no shrinking, then looks for a copy already made, and
 * only then makes one.
 */
#include "ui/picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zp {

namespace {

// The first source column (row) that destination column (row) d of `to` covers.
int sourceOf(int d, int from, int to) { return static_cast<int>(static_cast<int64_t>(d) * from / to); }

Image shrunk(const Image& from, int width, int height) {
    Image out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // Neighbouring blocks share their bounds, so no source row is skipped or counted twice: 5
        // rows shrunk to 2 give rows 0 to 1 and 2 to 4.
        const int sy0 = sourceOf(y, from.height, height), sy1 = std::max(sy0 + 1, sourceOf(y + 1, from.height, height));
        for (int x = 0; x < width; ++x) {
            const int sx0 = sourceOf(x, from.width, width), sx1 = std::max(sx0 + 1, sourceOf(x + 1, from.width, width));
            uint64_t r = 0, g = 0, b = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    const uint32_t p = from.row(sy)[sx];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            const uint64_t n = static_cast<uint64_t>(sy1 - sy0) * (sx1 - sx0);
            // Adding n / 2 rounds to the nearest value: a sum of 7 over 4 pixels gives 2, not 1.
            out.pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | static_cast<uint32_t>((r + n / 2) / n) << 16 |
                                                             static_cast<uint32_t>((g + n / 2) / n) << 8 |
                                                             static_cast<uint32_t>((b + n / 2) / n);
        }
    }
    return out;
}

}  // namespace

Picture PictureScaler::scaled(const Picture& picture) {
    if (!picture || picture->width == 0 || picture->height == 0 || scale_ >= 1) return picture;
    // Pictures are matched by pointer, not by content. The reference held in made_ keeps an
    // address from being reused for another picture.
    for (const auto& [from, to] : made_)
        if (from == picture) return to;
    const int w = std::max(1, static_cast<int>(std::lround(picture->width * scale_)));
    const int h = std::max(1, static_cast<int>(std::lround(picture->height * scale_)));
    // A folder's photographs change every cycle: copies of pictures no one else holds go.
    std::erase_if(made_, [](const auto& made) { return made.first.use_count() == 1; });
    made_.emplace_back(picture, std::make_shared<const Image>(shrunk(*picture, w, h)));
    return made_.back().second;
}

}  // namespace zp
