/*
 * Combines pixel rectangles as half-open spans: right() and bottom() lie one past the last pixel.
 */
#pragma once
#include <algorithm>

namespace zp {

// A pixel rectangle; empty when w or h is not positive.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    bool contains(int px, int py) const { return px >= x && py >= y && px < right() && py < bottom(); }
    bool operator==(const Rect&) const = default;
};

inline Rect intersect(const Rect& a, const Rect& b) {
    int l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    int r = std::min(a.right(), b.right()), bt = std::min(a.bottom(), b.bottom());
    // Rectangles that merely touch share no pixel: x spans 0 to 10 and 10 to 15 give l = r = 10,
    // hence the zero rectangle.
    if (r <= l || bt <= t) return {};
    return {l, t, r - l, bt - t};
}

inline Rect unite(const Rect& a, const Rect& b) {
    // An empty operand's position must not stretch the result: {0,0,0,0} with {50,50,10,10} gives
    // the latter, not {0,0,60,60}.
    if (a.empty()) return b;
    if (b.empty()) return a;
    int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    return {l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t};
}

}  // namespace zp
