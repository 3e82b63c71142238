#include "ui/fximage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    // Over what the control showed on the screen: nothing if it was hidden until now.
    base_ = onScreen_ ? picture_ : nullptr;
    picture_ = scaler_ ? scaler_->scaled(p) : std::move(p);
    width_ = picture_ ? picture_->width : 0;
    height_ = picture_ ? picture_->height : 0;
    start_ = clock_ ? clock_->eventTime() : 0;
    duration_ = transitionDurationMs(settings);
    reveal_ = revealFor(width_, height_);
    transitioning_ = true;
    damageBounds();
}

void FXImageControl::finishTransition() {
    transitioning_ = false;
    base_.reset();
    damageBounds();
}

std::shared_ptr<const RevealMap> FXImageControl::revealFor(int width, int height) {
    for (const auto& m : reveals_)
        if (m->width == width && m->height == height) return m;
    if (reveals_.size() >= 4) reveals_.erase(reveals_.begin());
    reveals_.push_back(sharedReveals_ ? sharedReveals_->get(settings, width, height)
                                      : std::make_shared<const RevealMap>(planReveal(settings, width, height)));
    return reveals_.back();
}

void FXImageControl::draw(Image& frame, const Rect& clip, int64_t t) const {
    const Rect box = bounds();
    const Rect area = intersect(box, clip);
    if (area.empty() || !picture_ || picture_->width == 0) return;
    if (transitioning_) {
        drawBase(frame, clip);
        drawTransition(frame, clip, t, nullptr, {});
        return;
    }
    for (int y = area.y; y < area.bottom(); ++y)
        std::memcpy(frame.pixels.data() + static_cast<size_t>(y) * frame.width + area.x,
                    picture_->row(y - box.y) + (area.x - box.x), static_cast<size_t>(area.w) * sizeof(uint32_t));
}

void FXImageControl::drawBase(Image& frame, const Rect& clip) const {
    if (!transitioning_ || !base_ || base_->width == 0) return;
    const Rect box = bounds();
    const Rect area = intersect(intersect(box, clip), {box.x, box.y, base_->width, base_->height});
    for (int y = area.y; y < area.bottom(); ++y)
        std::memcpy(frame.pixels.data() + static_cast<size_t>(y) * frame.width + area.x,
                    base_->row(y - box.y) + (area.x - box.x), static_cast<size_t>(area.w) * sizeof(uint32_t));
}

void FXImageControl::drawTransition(Image& frame, const Rect& clip, int64_t t, const Image* under,
                                    const Rect& underBox) const {
    const Rect box = bounds();
    const Rect area = intersect(intersect(box, clip), under ? underBox : box);
    if (area.empty() || !picture_ || picture_->width == 0) return;
    const double u = duration_ > 0 ? std::clamp(static_cast<double>(t - start_) / duration_, 0.0, 1.0) : 1.0;
    uint8_t cover[256];
    coverageAt(*reveal_, u, cover);
    const CoverSplit split = splitCover(cover);
    for (int y = area.y; y < area.bottom(); ++y) {
        const int py = y - box.y, px = area.x - box.x;
        uint32_t* dst = frame.pixels.data() + static_cast<size_t>(y) * frame.width + area.x;
        const uint32_t* beneath =
            under ? under->row(y - underBox.y) + (area.x - underBox.x) : dst;
        blendRow(dst, beneath, picture_->row(py) + px,
                 reveal_->rank.data() + static_cast<size_t>(py) * reveal_->width + px, cover, split, area.w);
    }
}

}  // namespace zp
