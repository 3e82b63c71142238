/*
 * Keeps a reduced copy of a frame inside an image of the host's size, averaging blocks of frame
 * pixels. The constructor fixes the scale, the centred area and the black border. For each damaged
 * rectangle, update asks hostRect which host pixels it touches, then uses sourceX and sourceY to
 * find the block behind each one. The border is painted only once, as hostRect clips to the area.
 */
#include "ui/fitted_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zp {

FittedFrame::FittedFrame(int frameWidth, int frameHeight, int hostWidth, int hostHeight)
    : frameWidth_(std::max(1, frameWidth)), frameHeight_(std::max(1, frameHeight)) {
    fitted_.width = std::max(1, hostWidth);
    fitted_.height = std::max(1, hostHeight);
    fitted_.pixels.assign(static_cast<size_t>(fitted_.width) * fitted_.height, 0xFF000000u);
    // The 1.0 keeps a larger host from enlarging the frame. An 800x600 frame in a 200x200 host
    // gets scale 0.25, so the area is 200x150 at (0, 25).
    const double scale = std::min({1.0, static_cast<double>(fitted_.width) / frameWidth_,
                                   static_cast<double>(fitted_.height) / frameHeight_});
    area_.w = std::max(1, static_cast<int>(std::lround(frameWidth_ * scale)));
    area_.h = std::max(1, static_cast<int>(std::lround(frameHeight_ * scale)));
    area_.x = (fitted_.width - area_.w) / 2;
    area_.y = (fitted_.height - area_.h) / 2;
}

// The first frame column (row) that host column x (row y) of the area covers.
int FittedFrame::sourceX(int hostX) const {
    // Multiplies before dividing, in 64 bits, to keep precision without overflow. With 800 columns
    // shown in 200, host column 3 starts at 12 and column 4 at 16, so column 3 covers 12 to 15.
    return static_cast<int>(static_cast<int64_t>(hostX - area_.x) * frameWidth_ / area_.w);
}
int FittedFrame::sourceY(int hostY) const {
    return static_cast<int>(static_cast<int64_t>(hostY - area_.y) * frameHeight_ / area_.h);
}

// Every host pixel whose footprint touches the frame rectangle.
Rect FittedFrame::hostRect(const Rect& r) const {
    // Left and top round down, right and bottom round up, so partly covered pixels count. At 800
    // to 200, frame columns 5 to 8 give host columns 1 and 2.
    const int64_t l = area_.x + static_cast<int64_t>(r.x) * area_.w / frameWidth_;
    const int64_t t = area_.y + static_cast<int64_t>(r.y) * area_.h / frameHeight_;
    const int64_t rr = area_.x + (static_cast<int64_t>(r.right()) * area_.w + frameWidth_ - 1) / frameWidth_;
    const int64_t b = area_.y + (static_cast<int64_t>(r.bottom()) * area_.h + frameHeight_ - 1) / frameHeight_;
    return intersect(Rect{static_cast<int>(l), static_cast<int>(t), static_cast<int>(rr - l), static_cast<int>(b - t)},
                     area_);
}

std::span<const Rect> FittedFrame::update(const Image& frame, std::span<const Rect> damage) {
    // The returned span views this vector, so it holds only until the next update.
    changed_.clear();
    if (frame.width != frameWidth_ || frame.height != frameHeight_) return changed_;
    for (const Rect& d : damage) {
        // Clipping to the frame first keeps the damage within the pixels that exist.
        const Rect h = hostRect(intersect(d, Rect{0, 0, frameWidth_, frameHeight_}));
        if (h.empty()) continue;
        for (int y = h.y; y < h.bottom(); ++y) {
            // At least one row is taken, so the pixel count n is never zero.
            const int sy0 = sourceY(y), sy1 = std::max(sy0 + 1, sourceY(y + 1));
            uint32_t* out = fitted_.pixels.data() + static_cast<size_t>(y) * fitted_.width;
            for (int x = h.x; x < h.right(); ++x) {
                const int sx0 = sourceX(x), sx1 = std::max(sx0 + 1, sourceX(x + 1));
                uint64_t r = 0, g = 0, b = 0;
                for (int sy = sy0; sy < sy1; ++sy) {
                    const uint32_t* row = frame.row(sy);
                    for (int sx = sx0; sx < sx1; ++sx) {
                        r += (row[sx] >> 16) & 0xFF;
                        g += (row[sx] >> 8) & 0xFF;
                        b += row[sx] & 0xFF;
                    }
                }
                const uint64_t n = static_cast<uint64_t>(sy1 - sy0) * (sx1 - sx0);
                // Adding n / 2 rounds to nearest: a channel sum of 10 over 4 pixels gives 3, not
                // 2.
                out[x] = 0xFF000000u | static_cast<uint32_t>((r + n / 2) / n) << 16 |
                         static_cast<uint32_t>((g + n / 2) / n) << 8 | static_cast<uint32_t>((b + n / 2) / n);
            }
        }
        changed_.push_back(h);
    }
    return changed_;
}

}  // namespace zp
