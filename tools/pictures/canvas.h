#pragma once
// A supersampled drawing surface for the bundled pictures. Shapes are drawn sample by sample
// with hard or feathered edges; resolving averages each pixel's samples, which antialiases.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace zp::pictures {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
inline Rgb scaled(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline void blend(Rgb& under, Rgb over, float alpha) {
    if (alpha <= 0) return;
    under = mix(under, over, alpha >= 1 ? 1 : alpha);
}

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

struct Point {
    float x, y;
};

// Distance from (x, y) to the segment a-b.
float segmentDistance(float x, float y, Point a, Point b);
// Even-odd rule.
bool insidePolygon(const std::vector<Point>& polygon, float x, float y);

// A small deterministic generator, so every build draws the same stars and waves.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next();
    float uniform() { return static_cast<float>(next() >> 40) / static_cast<float>(1 << 24); }
    float between(float lo, float hi) { return lo + (hi - lo) * uniform(); }

private:
    uint64_t state_;
};

class Canvas {
public:
    // A picture of width x height pixels, samples x samples per pixel. Drawing coordinates map
    // to pixels as pixel = drawing * scale + origin.
    Canvas(int width, int height, int samples = 4, float scale = 1, Point origin = {0, 0});

    int width() const { return width_; }
    int height() const { return height_; }

    // Calls shade(x, y, colour) for every sample whose drawing coordinates lie in the box,
    // letting it change that sample's colour.
    template <class Shade>
    void paint(float x0, float y0, float x1, float y1, Shade&& shade) {
        const int n = samples_;
        const auto toSample = [&](float v, float o, int limit) {
            const float s = (v * scale_ + o) * n;
            return std::min(std::max(static_cast<int>(std::floor(s)), 0), limit);
        };
        const int i0 = toSample(x0, origin_.x, width_ * n), i1 = toSample(x1, origin_.x, width_ * n - 1) + 1;
        const int j0 = toSample(y0, origin_.y, height_ * n), j1 = toSample(y1, origin_.y, height_ * n - 1) + 1;
        for (int j = j0; j < j1; ++j) {
            const float y = ((j + 0.5f) / n - origin_.y) / scale_;
            Rgb* row = data_.data() + static_cast<size_t>(j) * width_ * n;
            for (int i = i0; i < i1; ++i) shade(((i + 0.5f) / n - origin_.x) / scale_, y, row[i]);
        }
    }
    template <class Shade>
    void paintAll(Shade&& shade) {
        paint(-1e6f, -1e6f, 1e6f, 1e6f, std::forward<Shade>(shade));
    }

    // Pixels 0xFFRRGGBB, row after row.
    std::vector<uint32_t> resolve() const;

private:
    int width_, height_, samples_;
    float scale_;
    Point origin_;
    std::vector<Rgb> data_;
};

}  // namespace zp::pictures
