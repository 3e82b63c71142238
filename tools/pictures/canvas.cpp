/*
 * Provides the geometry tests, the repeatable random numbers and the sample grid behind the drawn
 * pictures. Painting changes samples in place; resolve then averages them into pixels without
 * altering them, so it must follow the drawing.
 */
#include "tools/pictures/canvas.h"

#include <algorithm>

namespace zp::pictures {

float segmentDistance(float x, float y, Point a, Point b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // Clamping keeps the nearest point between the ends; if a and b coincide, t is 0 and the
    // distance is to a.
    const float t = len2 > 0 ? clamp01(((x - a.x) * dx + (y - a.y) * dy) / len2) : 0;
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

bool insidePolygon(const std::vector<Point>& polygon, float x, float y) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point a = polygon[i], b = polygon[j];
        // Edges with both ends on the same side of y are skipped, horizontal ones included, so the
        // division never meets zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

uint64_t Random::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

Canvas::Canvas(int width, int height, int samples, float scale, Point origin)
    : width_(width),
      height_(height),
      samples_(samples),
      scale_(scale),
      origin_(origin),
      data_(static_cast<size_t>(width) * height * samples * samples) {}

std::vector<uint32_t> Canvas::resolve() const {
    std::vector<uint32_t> pixels(static_cast<size_t>(width_) * height_);
    const int n = samples_, stride = width_ * n;
    // With n = 4, sixteen samples of 1.0 sum to 16, which scales to 255.
    const float norm = 255.0f / static_cast<float>(n * n);
    const auto channel = [&](float sum) {
        // Without the clamp, an average above 1.0 would spill into the neighbouring channel's
        // bits.
        return static_cast<uint32_t>(std::clamp(std::lround(sum * norm), 0L, 255L));
    };
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            Rgb sum;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const Rgb& s = data_[static_cast<size_t>(y * n + j) * stride + x * n + i];
                    sum.r += s.r;
                    sum.g += s.g;
                    sum.b += s.b;
                }
            pixels[static_cast<size_t>(y) * width_ + x] =
                0xFF000000u | channel(sum.r) << 16 | channel(sum.g) << 8 | channel(sum.b);
        }
    return pixels;
}

}  // namespace zp::pictures
