#include "ui/pictures/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>
#include <vector>

namespace zp {

namespace {

constexpr int kPrecision = 22;  // bits of a weight's fraction; 255 x the weights stays in 32 bits
constexpr double kLobes = 3;

double lanczos(double x) {
    x = std::fabs(x);
    if (x >= kLobes) return 0;
    if (x < 1e-9) return 1;
    const double px = std::numbers::pi * x;
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// For each destination pixel along one direction: the first source pixel it takes and the
// weights of those it takes, in fixed point, summing to one.
struct Taps {
    std::vector<int> first, count;
    std::vector<int32_t> weights;  // `stride` for each destination pixel
    int stride = 0;
};

Taps tapsFor(double from, double length, int sourceSize, int size) {
    Taps t;
    const double scale = length / size;
    const double widen = std::max(scale, 1.0);
    const double support = kLobes * widen;
    t.stride = static_cast<int>(std::ceil(support)) * 2 + 1;
    t.first.resize(size);
    t.count.resize(size);
    t.weights.assign(static_cast<size_t>(size) * t.stride, 0);
    std::vector<double> w(t.stride);
    for (int d = 0; d < size; ++d) {
        const double centre = from + (d + 0.5) * scale;
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support + 0.5)));
        const int hi = std::min(sourceSize, static_cast<int>(std::floor(centre + support + 0.5)));
        const int n = std::clamp(hi - lo, 1, t.stride);
        double total = 0;
        for (int k = 0; k < n; ++k) total += w[k] = lanczos((lo + k + 0.5 - centre) / widen);
        t.first[d] = std::min(lo, sourceSize - 1);
        t.count[d] = n;
        int32_t* out = &t.weights[static_cast<size_t>(d) * t.stride];
        if (total == 0) {  // a window narrower than a pixel, between two: the nearest one
            out[0] = 1 << kPrecision;
            t.count[d] = 1;
            continue;
        }
        for (int k = 0; k < n; ++k) out[k] = static_cast<int32_t>(std::lround(w[k] / total * (1 << kPrecision)));
    }
    return t;
}

inline uint32_t channel(int32_t sum) {
    const int32_t v = (sum + (1 << (kPrecision - 1))) >> kPrecision;
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

// n pixels `step` apart from `p`, weighted.
inline uint32_t weighted(const uint32_t* pixels, size_t step, const int32_t* w, int n) {
    int32_t r = 0, g = 0, b = 0;
    for (int k = 0; k < n; ++k) {
        const uint32_t p = pixels[k * step];
        r += static_cast<int32_t>((p >> 16) & 0xFF) * w[k];
        g += static_cast<int32_t>((p >> 8) & 0xFF) * w[k];
        b += static_cast<int32_t>(p & 0xFF) * w[k];
    }
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// The picture averaged over blocks of fx x fy pixels (those at the right and bottom edges
// over the pixels they hold): a reduction by whole factors in one pass over the picture.
Image blockAveraged(const Image& from, int fx, int fy) {
    Image out;
    out.width = (from.width + fx - 1) / fx;
    out.height = (from.height + fy - 1) / fy;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    std::vector<uint32_t> sums(static_cast<size_t>(out.width) * 3);
    for (int oy = 0; oy < out.height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int y0 = oy * fy, y1 = std::min(from.height, y0 + fy);
        for (int y = y0; y < y1; ++y) {
            const uint32_t* row = from.row(y);
            for (int x = 0; x < from.width; ++x) {
                uint32_t* sum = &sums[static_cast<size_t>(x / fx) * 3];
                sum[0] += (row[x] >> 16) & 0xFF;
                sum[1] += (row[x] >> 8) & 0xFF;
                sum[2] += row[x] & 0xFF;
            }
        }
        uint32_t* into = out.pixels.data() + static_cast<size_t>(oy) * out.width;
        for (int ox = 0; ox < out.width; ++ox) {
            const uint32_t n = static_cast<uint32_t>((std::min(from.width, ox * fx + fx) - ox * fx) * (y1 - y0));
            const uint32_t* sum = &sums[static_cast<size_t>(ox) * 3];
            into[ox] = 0xFF000000u | (sum[0] + n / 2) / n << 16 | (sum[1] + n / 2) / n << 8 | (sum[2] + n / 2) / n;
        }
    }
    return out;
}

}  // namespace

FittedSize fittedSize(int width, int height, const PictureBox& box) {
    if (box.empty() || width <= 0 || height <= 0) return {std::max(width, 0), std::max(height, 0)};
    if (box.fit == BoxFit::Fill) return {box.width, box.height};
    // Whole: the side that meets the box first is the box's.
    if (static_cast<int64_t>(box.width) * height <= static_cast<int64_t>(box.height) * width)
        return {box.width, std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * box.width / width)))};
    return {std::max(1, static_cast<int>(std::lround(static_cast<double>(width) * box.height / height))), box.height};
}

SourceWindow shownWindow(int width, int height, const PictureBox& box) {
    if (box.empty() || box.fit == BoxFit::Whole) return {0, 0, double(width), double(height)};
    const double boxAspect = static_cast<double>(box.width) / box.height;
    if (static_cast<double>(width) / height > boxAspect) {
        const double w = height * boxAspect;
        return {(width - w) / 2, 0, w, double(height)};
    }
    const double h = width / boxAspect;
    return {0, (height - h) / 2, double(width), h};
}

double leastDecodeScale(int width, int height, const PictureBox& box) {
    if (box.empty() || width <= 0 || height <= 0) return 1;
    const FittedSize size = fittedSize(width, height, box);
    const SourceWindow shown = shownWindow(width, height, box);
    return std::min(1.0, std::max(size.width / shown.width, size.height / shown.height));
}

Image resampled(const Image& from, const SourceWindow& window, int width, int height) {
    Image out;
    if (from.width <= 0 || from.height <= 0 || width <= 0 || height <= 0) return out;
    try {
        // A reduction of four or more (a picture its decoder could not reduce) is first
        // averaged over whole blocks, leaving the filter at least a halving: the filter's
        // taps would otherwise grow with the reduction.
        const int fx = std::max(1, static_cast<int>(window.width / width / 2));
        const int fy = std::max(1, static_cast<int>(window.height / height / 2));
        if (fx > 1 || fy > 1)
            return resampled(blockAveraged(from, fx, fy),
                             {window.x / fx, window.y / fy, window.width / fx, window.height / fy}, width, height);
        const Taps across = tapsFor(window.x, window.width, from.width, width);
        const Taps down = tapsFor(window.y, window.height, from.height, height);
        // Only the source rows some destination row takes are scaled across.
        const int top = down.first.front();
        int bottom = top;
        for (int y = 0; y < height; ++y) bottom = std::max(bottom, down.first[y] + down.count[y]);
        Pixels middle(static_cast<size_t>(bottom - top) * width);
        for (int sy = top; sy < bottom; ++sy) {
            const uint32_t* row = from.row(sy);
            uint32_t* into = middle.data() + static_cast<size_t>(sy - top) * width;
            for (int x = 0; x < width; ++x) {
                into[x] = weighted(row + across.first[x], 1, &across.weights[static_cast<size_t>(x) * across.stride],
                                   across.count[x]);
            }
        }
        out.pixels.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const int n = down.count[y];
            const int32_t* w = &down.weights[static_cast<size_t>(y) * down.stride];
            const uint32_t* base = middle.data() + static_cast<size_t>(down.first[y] - top) * width;
            uint32_t* into = out.pixels.data() + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x) into[x] = weighted(base + x, static_cast<size_t>(width), w, n);
        }
    } catch (const std::bad_alloc&) {
        return {};
    }
    out.width = width;
    out.height = height;
    return out;
}

Image fittedToBox(const Image& from, const PictureBox& box) {
    const FittedSize size = fittedSize(from.width, from.height, box);
    return resampled(from, shownWindow(from.width, from.height, box), size.width, size.height);
}

}  // namespace zp
