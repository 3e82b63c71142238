#include "ui/compositor.h"

#include <algorithm>

namespace zp {

void Compositor::resize(int width, int height) {
    frame_.width = std::max(0, width);
    frame_.height = std::max(0, height);
    frame_.pixels.assign(static_cast<size_t>(frame_.width) * frame_.height, 0xFF000000u);
    damage_.clear();
    damage({0, 0, frame_.width, frame_.height});
}

void Compositor::damage(const Rect& r) {
    Rect add = intersect(r, {0, 0, frame_.width, frame_.height});
    if (add.empty()) return;
    // Fold overlapping rectangles together until none overlaps the new one.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = damage_.begin(); it != damage_.end(); ++it) {
            if (!intersect(*it, add).empty() || *it == add) {
                add = unite(*it, add);
                damage_.erase(it);
                merged = true;
                break;
            }
        }
    }
    damage_.push_back(add);
    if (damage_.size() > kMaxRects) {
        Rect all;
        for (const auto& d : damage_) all = unite(all, d);
        damage_.assign(1, all);
    }
}

std::vector<Rect> Compositor::compose(std::span<const FXImageControl* const> bottomToTop, int64_t t) {
    std::vector<Rect> done;
    done.swap(damage_);
    for (const Rect& r : done) {
        for (int y = r.y; y < r.bottom(); ++y)
            std::fill_n(frame_.pixels.begin() + static_cast<ptrdiff_t>(y) * frame_.width + r.x, r.w, 0xFF000000u);
        for (const FXImageControl* c : bottomToTop)
            if (c->Visible()) c->draw(frame_, r, t);
    }
    return done;
}

}  // namespace zp
