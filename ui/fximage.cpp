#include "ui/fximage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/band_pool.h"
#include "ui/blend.h"
#include "ui/effects.h"
#include "ui/picture_scaler.h"
#include "ui/reveal_cache.h"

namespace zp {

void FXImageControl::setDesignRect(float left, float top, float width, float height) {
    left_ = left;
    top_ = top;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
}

Rect FXImageControl::drawnBounds() const {
    const Rect box = bounds();
    if (!picture_ || !picture_->partial) return box;
    const Rect kept = picture_->keptPart();
    return intersect(box, {box.x + kept.x, box.y + kept.y, kept.w, kept.h});
}

Rect FXImageControl::bounds() const {
    if (scaler_) {
        const double s = scaler_->scale();
        return {static_cast<int>(std::floor(left_ * s)), static_cast<int>(std::floor(top_ * s)), width_, height_};
    }
    return {static_cast<int>(std::floor(left_)), static_cast<int>(std::floor(top_)), width_, height_};
}

void FXImageControl::setLeft(float x) {
    damageBounds();
    left_ = x;
    damageBounds();
}

void FXImageControl::setTop(float y) {
    damageBounds();
    top_ = y;
    damageBounds();
}

void FXImageControl::setVisible(bool on) {
    if (on == visible_) return;
    if (!on) damageBounds();
    visible_ = on;
    if (on) damageBounds();
}

void FXImageControl::setPicture(zp::Picture p) {
    damageBounds();
    awaited_ = p && p->width == 0 ? p : nullptr;
    // Over what the control showed on the screen: nothing if it was hidden until now.
    base_ = onScreen_ ? picture_ : nullptr;
    picture_ = scaler_ ? scaler_->scaled(p) : std::move(p);
    width_ = picture_ ? picture_->width : 0;
    height_ = picture_ ? picture_->height : 0;
    start_ = clock_ ? clock_->eventTime() : 0;
    duration_ = transitionDurationMs(settings);
    // A picture still to come has no size yet: no map for it, and none asked for, which
    // would send away the maps built ahead for the size it will have.
    reveal_ = width_ > 0 && height_ > 0 ? revealFor(width_, height_, picture_->keptPart()) : nullptr;
    transitioning_ = true;
    damageBounds();
}

void FXImageControl::arrived(zp::Picture p, int64_t endBy) {
    setPicture(std::move(p));
    if (endBy >= 0) duration_ = static_cast<int>(std::clamp<int64_t>(endBy - start_, 0, duration_));
}

void FXImageControl::replacePicture(const zp::Picture& old, const zp::Picture& now) {
    if (!old || !now || old == now || scaler_) return;
    const Rect before = old->keptPart(), after = now->keptPart();
    const bool more = intersect(before, after) != after;
    if (picture_ == old) {
        picture_ = now;
        // A map over the part kept before covers a smaller part; a larger one needs its own.
        if (reveal_ && intersect(reveal_->part, after) != after) reveal_ = revealFor(width_, height_, after);
    }
    if (base_ == old) base_ = now;
    if (more) damageBounds();  // pixels there now that were not
}

void FXImageControl::finishTransition() {
    transitioning_ = false;
    base_.reset();
    damageBounds();
}

std::shared_ptr<const RevealMap> FXImageControl::revealFor(int width, int height, const Rect& part) {
    for (const auto& m : reveals_)
        if (m->width == width && m->height == height && m->part == part) return m;
    if (reveals_.size() >= 4) reveals_.erase(reveals_.begin());
    std::shared_ptr<const RevealMap> made;
    try {
        made = sharedReveals_ ? sharedReveals_->get(settings, width, height, part)
                              : std::make_shared<const RevealMap>(planReveal(settings, width, height, part));
        if (made) reveals_.push_back(made);
    } catch (const std::bad_alloc&) {
        made.reset();
    }
    return made;  // null: no memory for the map, so the picture comes without its effect
}

void FXImageControl::draw(Image& frame, const Rect& clip, int64_t t) const {
    const Rect box = bounds();
    if (intersect(box, clip).empty() || !picture_ || picture_->width == 0) return;
    if (transitioning_) {
        drawBase(frame, clip);
        drawTransition(frame, clip, t, nullptr, {});
        return;
    }
    copyRows(frame, intersect(drawnBounds(), clip), *picture_, box);
}

// Rows of `area` of the frame from the same rows of the picture, which lies at `box`, side by
// side in bands.
void FXImageControl::copyRows(Image& frame, const Rect& area, const Image& picture, const Rect& box) {
    if (area.empty()) return;
    shareRows(area.h, area.w, [&](int r0, int r1) {
        for (int y = area.y + r0; y < area.y + r1; ++y)
            std::memcpy(frame.pixels.data() + static_cast<size_t>(y) * frame.width + area.x,
                        picture.at(area.x - box.x, y - box.y), static_cast<size_t>(area.w) * sizeof(uint32_t));
    });
}

Rect FXImageControl::baseBounds() const {
    if (!transitioning_ || !base_ || base_->width == 0) return {};
    const Rect box = bounds();
    const Rect kept = base_->keptPart();
    return intersect(box, {box.x + kept.x, box.y + kept.y, kept.w, kept.h});
}

void FXImageControl::drawBase(Image& frame, const Rect& clip) const {
    if (const Rect area = intersect(baseBounds(), clip); !area.empty()) copyRows(frame, area, *base_, bounds());
}

void FXImageControl::drawTransition(Image& frame, const Rect& clip, int64_t t, const Image* under,
                                    const Rect& underBox) const {
    const Rect box = bounds();
    const Rect area = intersect(intersect(drawnBounds(), clip), under ? underBox : box);
    if (area.empty() || !picture_ || picture_->width == 0) return;
    if (!reveal_) {
        // No map: the picture shows whole at once, and stays so while the transition lasts.
        copyRows(frame, area, *picture_, box);
        return;
    }
    uint8_t cover[256];
    coverage(t, cover);
    const CoverSplit split = splitCover(cover);
    // Nothing of the new picture shows yet (a transition's first frame): blended over the
    // frame itself, every pixel would stay as it is.
    if (!under && split.none == 0) return;
    // Rows are blended side by side in bands, each row as it would be alone.
    shareOut(area.h, int64_t{area.w} * area.h, [&](int) { return int64_t{area.w}; }, [&](int r0, int r1) {
        for (int y = area.y + r0; y < area.y + r1; ++y) {
            const int py = y - box.y, px = area.x - box.x;
            uint32_t* dst = frame.pixels.data() + static_cast<size_t>(y) * frame.width + area.x;
            const uint32_t* beneath = under ? under->row(y - underBox.y) + (area.x - underBox.x) : dst;
            blendRow(dst, beneath, picture_->at(px, py), reveal_->rankAt(px, py), cover, split, area.w);
        }
    });
}

void FXImageControl::coverage(int64_t t, uint8_t cover[256]) const {
    if (!transitioning_ || !reveal_) {
        std::fill_n(cover, 256, uint8_t{255});
        return;
    }
    const double u = duration_ > 0 ? std::clamp(static_cast<double>(t - start_) / duration_, 0.0, 1.0) : 1.0;
    coverageAt(*reveal_, u, cover);
}

void FXImageControl::redrawChanges(Image& frame, int64_t t, const Image& under, const Rect& underBox,
                                   uint8_t shown[256], std::vector<Rect>& changed) const {
    const Rect box = bounds();
    const Rect area = intersect(drawnBounds(), underBox);
    if (area.empty() || !picture_ || picture_->width == 0 || !reveal_) return;
    uint8_t cover[256];
    coverage(t, cover);
    // The ranks whose coverage moved lie within [low, high].
    int low = 0, high = 255;
    while (low < 256 && cover[low] == shown[low]) ++low;
    if (low == 256) return;
    while (cover[high] == shown[high]) --high;
    std::memcpy(shown, cover, 256);
    // The frame still holds the last blend over the same copy beneath, so within a moved block
    // the ranks outside [low, high] are already right and are left alone.
    CoverSplit split = splitCover(cover);
    split.movedLow = low;
    split.movedHigh = high;
    const RevealMap& m = *reveal_;
    constexpr int bw = RevealMap::kBlockWidth, bh = RevealMap::kBlockHeight;
    // In the picture's own coordinates, where the map's blocks lie.
    const int mx0 = area.x - box.x, mx1 = area.right() - box.x, my0 = area.y - box.y, my1 = area.bottom() - box.y;
    // Runs of changed blocks in a row of blocks; a run right below one of the same columns
    // lengthens it. The runs are found first and blended after, side by side in bands.
    struct Run { int x0, x1, y0, y1; };
    std::vector<Run> runs;
    int64_t pixels = 0;
    std::vector<size_t> above, here;
    for (int by = my0 / bh; by * bh < my1; ++by) {
        const int y0 = std::max(my0, by * bh), y1 = std::min(my1, by * bh + bh);
        auto moves = [&](int bx) {
            const size_t b = m.blockAt(bx, by);
            return m.blockLow[b] <= high && m.blockHigh[b] >= low;
        };
        here.clear();
        for (int bx = mx0 / bw; bx * bw < mx1;) {
            if (!moves(bx)) { ++bx; continue; }
            const int first = bx;
            while (bx * bw < mx1 && moves(bx)) ++bx;
            const int x0 = std::max(mx0, first * bw), x1 = std::min(mx1, bx * bw);
            runs.push_back({x0, x1, y0, y1});
            pixels += int64_t{x1 - x0} * (y1 - y0);
            const Rect r{box.x + x0, box.y + y0, x1 - x0, y1 - y0};
            const auto same = std::find_if(above.begin(), above.end(), [&](size_t k) {
                return changed[k].x == r.x && changed[k].w == r.w;
            });
            if (same != above.end()) {
                changed[*same].h += r.h;
                here.push_back(*same);
            } else {
                here.push_back(changed.size());
                changed.push_back(r);
            }
        }
        above.swap(here);
    }
    const auto weight = [&](int i) { return int64_t{runs[i].x1 - runs[i].x0} * (runs[i].y1 - runs[i].y0); };
    shareOut(static_cast<int>(runs.size()), pixels, weight, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const Run& run = runs[i];
            for (int y = run.y0; y < run.y1; ++y)
                blendRow(frame.pixels.data() + static_cast<size_t>(box.y + y) * frame.width + box.x + run.x0,
                         under.row(box.y + y - underBox.y) + (box.x + run.x0 - underBox.x), picture_->at(run.x0, y),
                         m.rankAt(run.x0, y), cover, split, run.x1 - run.x0);
        }
    });
}

}  // namespace zp
