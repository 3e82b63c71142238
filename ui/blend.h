#pragma once
#include <cstdint>

namespace zp {

// dst = dst * (1 - a) + src * a per channel, a = cover[rank] / 255; opaque result.
inline uint32_t blendPixel(uint32_t dst, uint32_t src, uint32_t a) {
    const uint32_t na = 255 - a;
    uint32_t rb = (src & 0xFF00FF) * a + (dst & 0xFF00FF) * na + 0x800080;
    uint32_t g = (src & 0x00FF00) * a + (dst & 0x00FF00) * na + 0x008000;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    g = ((g + ((g >> 8) & 0x00FF00)) >> 8) & 0x00FF00;
    return 0xFF000000u | rb | g;
}

inline void blendRow(uint32_t* dst, const uint32_t* src, const uint8_t* rank, const uint8_t cover[256], int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t a = cover[rank[i]];
        if (a == 255) dst[i] = src[i];
        else if (a != 0) dst[i] = blendPixel(dst[i], src[i], a);
    }
}

}  // namespace zp
