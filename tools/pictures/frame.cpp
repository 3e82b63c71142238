/*
 * Draws a bevelled frame by turning each point's distance to the nearest side into a band from 0
 * to 1 and colouring by band, leaving everything deeper than the frame untouched.
 */
#include <algorithm>
#include <cmath>

#include "tools/pictures/landscape.h"

namespace zp::pictures {

void drawFrame(Canvas& canvas, float left, float top, float right, float bottom, float width) {
    const Rgb lacquer{0.16f, 0.05f, 0.04f}, goldLight{0.95f, 0.82f, 0.50f}, gold{0.80f, 0.63f, 0.30f},
        goldDark{0.55f, 0.41f, 0.17f}, vermilion{0.72f, 0.20f, 0.13f};
    canvas.paintAll([&](float x, float y, Rgb& out) {
        const float w = right - left, h = bottom - top;
        x -= left;
        y -= top;
        const float d = std::min(std::min(x, y), std::min(w - x, h - y));
        if (d >= width) return;
        const float band = d / width;  // 0 outside edge .. 1 inside edge
        const bool topLeft = std::min(x, y) <= std::min(w - x, h - y);
        // Near two sides at once: with width 10, a 24 by 24 square in each corner, where the gold
        // is brighter and the beading solid.
        const bool corner = std::min(x, w - x) < width * 2.4f && std::min(y, h - y) < width * 2.4f;
        if (band < 0.2f)
            out = lacquer;
        else if (band < 0.6f)
            out = corner ? goldLight : (topLeft ? mix(gold, goldLight, 0.5f) : mix(gold, goldDark, 0.5f));
        else if (band < 0.8f) {
            // A beaded line: gold dots on lacquer.
            const float along = (std::fabs(x - w / 2) > std::fabs(y - h / 2) * w / h) ? y : x;
            // Beads repeat every 6 units and are 2 long: along 3 gives 1003 mod 6 = 1, gold, while
            // along 0 gives 4, lacquer.
            out = corner || std::fmod(along + 1000, 6.0f) < 2.0f ? gold : lacquer;
        } else {
            out = vermilion;
        }
    });
}

}  // namespace zp::pictures
