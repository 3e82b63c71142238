#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/fx_settings.h"
#include "ui/image.h"
#include "ui/damage_sink.h"
#include "ui/timer.h"

namespace zp {

class PictureScaler;
class RevealCache;
struct RevealMap;

// A transition image control. Given a picture, it takes the picture's size (keeping its
// top-left corner) and draws it over what it showed with its effect; `TransitionDone`
// follows once the picture is fully drawn. A hidden control keeps its picture.
//
// Left and Top are single precision. The control is drawn, and input is hit-tested, at
// the whole pixel below the position (floor), so a centre position of 169.5 draws at 169;
// input coordinates are then relative to that pixel.
class FXImageControl {
public:
    FxSettings settings;

    float Left() const { return left_; }
    float Top() const { return top_; }
    float Width() const { return static_cast<float>(width_); }
    float Height() const { return static_cast<float>(height_); }
    bool Visible() const { return visible_; }
    const zp::Picture& Picture() const { return picture_; }

    void setLeft(float x);
    void setTop(float y);
    void setVisible(bool on);
    void setPicture(zp::Picture p);

    // Where it is and whether it is changing, for the session and the compositor.
    Rect bounds() const;
    // The part of the bounds its picture has pixels for (all of them unless the picture
    // keeps only the part it can show).
    Rect drawnBounds() const;
    // Where a running transition draws the picture it started from (empty without one).
    Rect baseBounds() const;
    bool transitioning() const { return transitioning_; }
    // Whether its frames change while it transitions: without the memory for its effect's
    // map, the picture shows whole from the first frame to the end of the transition.
    bool blending() const { return transitioning_ && reveal_ != nullptr; }
    int64_t transitionStart() const { return start_; }
    int64_t transitionEnd() const { return start_ + duration_; }

private:
    // The renderer's face, reached through TransitionLayer (ui/transition_layer.h) by the
    // session and the compositor; the program's handlers see the properties above.
    friend struct TransitionLayer;
    // Connected and placed by the session (ui/control_wiring.h).
    friend struct ControlWiring;
    void attach(const EventClock* clock, DamageSink* sink, RevealCache* reveals) {
        clock_ = clock;
        sink_ = sink;
        sharedReveals_ = reveals;
    }
    void setDesignRect(float left, float top, float width, float height);
    void setScaler(PictureScaler* scaler) { scaler_ = scaler; }
    // The same picture with another part of it kept (cut to what can be seen, or read again
    // for more): where the control shows or draws over `old`, it takes `now` instead, its
    // transition going on as it was.
    void replacePicture(const zp::Picture& old, const zp::Picture& now);
    void finishTransition();
    // The picture given while it was still loading (its empty stand-in), else null.
    const zp::Picture& awaited() const { return awaited_; }
    // That picture, arrived: it shows with its transition from the event time on, ending
    // by `endBy` at the latest (when not negative), as if it had been given now.
    void arrived(zp::Picture p, int64_t endBy);
    // Draws the control at time t into the part `clip` of frame, over what the frame holds.
    void draw(Image& frame, const Rect& clip, int64_t t) const;
    // The two halves of drawing a transition: the old picture where it lies, then the new
    // one blended over `under`, a still copy of what the transition covers on the screen
    // (its box being the part of the bounds on the screen), or over the frame itself when
    // `under` is null.
    void drawBase(Image& frame, const Rect& clip) const;
    void drawTransition(Image& frame, const Rect& clip, int64_t t, const Image* under, const Rect& underBox) const;
    // How much of the new picture shows at time t, by rank (all of it without a transition).
    void coverage(int64_t t, uint8_t cover[256]) const;
    // A later frame of the transition, where the frame holds it drawn over `under` at the
    // coverage `shown`: redraws only the blocks of the reveal map whose coverage moved since,
    // adds them to `changed` and sets `shown` to the coverage at t.
    void redrawChanges(Image& frame, int64_t t, const Image& under, const Rect& underBox, uint8_t shown[256],
                       std::vector<Rect>& changed) const;
    // After each composed frame: whether the control is on the screen now.
    void framePresented() { onScreen_ = visible_; }

    static void copyRows(Image& frame, const Rect& area, const Image& picture, const Rect& box);
    void damageBounds() { if (sink_ && visible_) sink_->damage(bounds()); }
    std::shared_ptr<const RevealMap> revealFor(int width, int height, const Rect& part);

    const EventClock* clock_ = nullptr;
    DamageSink* sink_ = nullptr;
    float left_ = 0, top_ = 0;
    int width_ = 0, height_ = 0;
    bool visible_ = false;
    bool onScreen_ = false;
    zp::Picture picture_;
    zp::Picture awaited_;
    zp::Picture base_;  // what the transition draws over; null: what lies beneath
    bool transitioning_ = false;
    int64_t start_ = 0;
    int duration_ = 0;
    RevealCache* sharedReveals_ = nullptr;
    PictureScaler* scaler_ = nullptr;
    std::shared_ptr<const RevealMap> reveal_;
    std::vector<std::shared_ptr<const RevealMap>> reveals_;  // by size; the cycle reuses a few sizes
};

}  // namespace zp
