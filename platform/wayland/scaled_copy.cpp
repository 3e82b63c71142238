/*
 * Maps rectangles of logical pixels to buffer pixels and fills buffer rectangles from a frame,
 * with whole-number arithmetic in 120ths.
 */
#include "platform/wayland/scaled_copy.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zp::wayland {

namespace {
constexpr uint32_t kBlack = 0xFF000000u;
}

Rect toBufferRect(const Rect& r, int scale120, int bufferWidth, int bufferHeight) {
    const int64_t s = scale120;
    // Left and top round down, right and bottom round up, so a buffer pixel that is only partly
    // covered is redrawn too: at scale 180 the logical span 1 to 2 lies at 1.5 to 3 and gives 1 to
    // 3.
    const int x0 = static_cast<int>(r.x * s / 120), y0 = static_cast<int>(r.y * s / 120);
    const int x1 = static_cast<int>((r.right() * s + 119) / 120), y1 = static_cast<int>((r.bottom() * s + 119) / 120);
    return intersect({x0, y0, x1 - x0, y1 - y0}, {0, 0, bufferWidth, bufferHeight});
}

void drawScaled(uint32_t* out, int outWidth, const Rect& r, const Image* frame, int scale120) {
    const int64_t s = scale120;
    const int frameWidth = frame ? frame->width : 0, frameHeight = frame ? frame->height : 0;
    auto row = [&](int y) { return out + static_cast<size_t>(y) * outWidth + r.x; };
    if (s == 120) {
        for (int y = r.y; y < r.bottom(); ++y) {
            // The difference is negative where `r` starts to the right of the frame; the clamp
            // then leaves the whole row black.
            const int shown = y < frameHeight ? std::clamp(frameWidth - r.x, 0, r.w) : 0;
            if (shown > 0) std::memcpy(row(y), frame->row(y) + r.x, static_cast<size_t>(shown) * 4);
            std::fill(row(y) + shown, row(y) + r.w, kBlack);
        }
        return;
    }
    // Worked out once for all rows: at scale 180, buffer column 4 takes frame column 480 / 180 =
    // 2.
    std::vector<int> column(static_cast<size_t>(std::max(0, r.w)));
    for (int x = 0; x < r.w; ++x) column[x] = static_cast<int>((r.x + x) * 120 / s);
    for (int y = r.y; y < r.bottom(); ++y) {
        const int ly = static_cast<int>(y * 120 / s);
        const uint32_t* src = ly < frameHeight ? frame->row(ly) : nullptr;
        uint32_t* dst = row(y);
        for (int x = 0; x < r.w; ++x) dst[x] = src && column[x] < frameWidth ? src[column[x]] : kBlack;
    }
}

}  // namespace zp::wayland
