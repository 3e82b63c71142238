#include "ui/pictures/fitted_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

namespace zp {

FittedSlots fittedSlots(int screenWidth, int screenHeight) {
    FittedSlots s;
    s.scale = std::min(screenWidth / 800.0, screenHeight / 600.0);
    auto scaled = [&](int v) { return std::max(1, static_cast<int>(std::lround(v * s.scale))); };
    s.centre = {scaled(480), scaled(300)};
    s.cell = {scaled(360), scaled(270)};
    s.frame = static_cast<int>(std::lround(5 * s.scale));
    s.framing = {2 * s.cell.width + 2 * s.frame, 2 * s.cell.height + 2 * s.frame};
    return s;
}

namespace {

// The source pixels one output pixel takes, with their weights (summing to 1).
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// For each of `n` outputs over the source span [from, from + length) of a line of `size`
// pixels: an area average where the output is smaller, linear interpolation where larger.
std::vector<Taps> tapsFor(double from, double length, int n, int size) {
    std::vector<Taps> out(static_cast<size_t>(n));
    const double step = length / n;
    for (int i = 0; i < n; ++i) {
        Taps& t = out[static_cast<size_t>(i)];
        if (step >= 1) {
            const double a = from + i * step, b = a + step;
            const int first = std::clamp(static_cast<int>(std::floor(a)), 0, size - 1);
            const int last = std::clamp(static_cast<int>(std::ceil(b)) - 1, first, size - 1);
            t.first = first;
            double sum = 0;
            for (int p = first; p <= last; ++p) {
                const double w = std::min<double>(b, p + 1) - std::max<double>(a, p);
                t.weights.push_back(static_cast<float>(std::max(0.0, w)));
                sum += std::max(0.0, w);
            }
            for (float& w : t.weights) w = static_cast<float>(w / (sum > 0 ? sum : 1));
        } else {
            const double c = from + (i + 0.5) * step - 0.5;
            const int p0 = std::clamp(static_cast<int>(std::floor(c)), 0, size - 1);
            const int p1 = std::min(p0 + 1, size - 1);
            const float f = static_cast<float>(std::clamp(c - p0, 0.0, 1.0));
            t.first = p0;
            t.weights = p1 == p0 ? std::vector<float>{1.0f} : std::vector<float>{1 - f, f};
        }
    }
    return out;
}

}  // namespace

Image scaledPart(const Image& picture, double x, double y, double w, double h, int width, int height) {
    Image out;
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0 || w <= 0 || h <= 0) return out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<size_t>(width) * height);
    const std::vector<Taps> across = tapsFor(x, w, width, picture.width);
    const std::vector<Taps> down = tapsFor(y, h, height, picture.height);

    // Source rows scaled across, kept while the rows below still need them.
    std::deque<std::pair<int, std::vector<float>>> rows;
    auto rowAcross = [&](int sy) -> const std::vector<float>& {
        for (auto& [y0, r] : rows)
            if (y0 == sy) return r;
        std::vector<float> r(static_cast<size_t>(width) * 3);
        const uint32_t* src = picture.row(sy);
        for (int ox = 0; ox < width; ++ox) {
            const Taps& t = across[static_cast<size_t>(ox)];
            float cr = 0, cg = 0, cb = 0;
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const uint32_t p = src[t.first + static_cast<int>(k)];
                cr += t.weights[k] * static_cast<float>((p >> 16) & 0xFF);
                cg += t.weights[k] * static_cast<float>((p >> 8) & 0xFF);
                cb += t.weights[k] * static_cast<float>(p & 0xFF);
            }
            r[static_cast<size_t>(ox) * 3] = cr;
            r[static_cast<size_t>(ox) * 3 + 1] = cg;
            r[static_cast<size_t>(ox) * 3 + 2] = cb;
        }
        rows.emplace_back(sy, std::move(r));
        return rows.back().second;
    };

    std::vector<float> sum(static_cast<size_t>(width) * 3);
    for (int oy = 0; oy < height; ++oy) {
        const Taps& t = down[static_cast<size_t>(oy)];
        while (!rows.empty() && rows.front().first < t.first) rows.pop_front();
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (size_t k = 0; k < t.weights.size(); ++k) {
            const std::vector<float>& r = rowAcross(t.first + static_cast<int>(k));
            for (size_t i = 0; i < sum.size(); ++i) sum[i] += t.weights[k] * r[i];
        }
        uint32_t* dst = out.pixels.data() + static_cast<size_t>(oy) * width;
        auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
        for (int ox = 0; ox < width; ++ox)
            dst[ox] = 0xFF000000u | channel(sum[static_cast<size_t>(ox) * 3]) << 16 |
                      channel(sum[static_cast<size_t>(ox) * 3 + 1]) << 8 | channel(sum[static_cast<size_t>(ox) * 3 + 2]);
    }
    return out;
}

Image fitToSlot(const Image& picture, SlotSize slot, SlotFit fit) {
    if (picture.width <= 0 || picture.height <= 0 || slot.width <= 0 || slot.height <= 0) return {};
    const double pw = picture.width, ph = picture.height;
    if (fit == SlotFit::Stretch) return scaledPart(picture, 0, 0, pw, ph, slot.width, slot.height);
    if (fit == SlotFit::Fill) {
        // The largest part of the picture with the slot's proportions, about its centre.
        const double scale = std::max(slot.width / pw, slot.height / ph);
        const double w = slot.width / scale, h = slot.height / scale;
        return scaledPart(picture, (pw - w) / 2, (ph - h) / 2, w, h, slot.width, slot.height);
    }
    const double scale = std::min(slot.width / pw, slot.height / ph);
    const int w = std::clamp(static_cast<int>(std::lround(pw * scale)), 1, slot.width);
    const int h = std::clamp(static_cast<int>(std::lround(ph * scale)), 1, slot.height);
    const Image inner = scaledPart(picture, 0, 0, pw, ph, w, h);
    Image out;
    out.width = slot.width;
    out.height = slot.height;
    out.pixels.assign(static_cast<size_t>(slot.width) * slot.height, 0xFF000000u);
    const int left = (slot.width - w) / 2, top = (slot.height - h) / 2;
    for (int y = 0; y < h; ++y)
        std::copy_n(inner.row(y), w, out.pixels.data() + static_cast<size_t>(top + y) * slot.width + left);
    return out;
}

}  // namespace zp
