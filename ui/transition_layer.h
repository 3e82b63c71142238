#pragma once
#include <cstdint>
#include <vector>

#include "ui/fximage.h"

namespace zp {

// The renderer's face of a transition control: what the session and the compositor do with
// one (draw it, finish its transition, note that a frame went out). The program's handlers
// never include this; they set a control's properties and the compositor draws.
struct TransitionLayer {
    // Draws the control at time t into the part `clip` of frame, over what the frame holds.
    static void draw(const FXImageControl& c, Image& frame, const Rect& clip, int64_t t) { c.draw(frame, clip, t); }
    // The two halves of drawing a transition: the old picture where it lies, then the new one
    // blended over `under` (a still copy of what the transition covers, its box the part of
    // the bounds on the screen), or over the frame itself when `under` is null.
    static void drawBase(const FXImageControl& c, Image& frame, const Rect& clip) { c.drawBase(frame, clip); }
    static void drawTransition(const FXImageControl& c, Image& frame, const Rect& clip, int64_t t, const Image* under,
                               const Rect& underBox) {
        c.drawTransition(frame, clip, t, under, underBox);
    }
    static void coverage(const FXImageControl& c, int64_t t, uint8_t cover[256]) { c.coverage(t, cover); }
    // A later frame of a transition already drawn over `under` at coverage `shown`: only
    // what moved is drawn again, and added to `changed`.
    static void redrawChanges(const FXImageControl& c, Image& frame, int64_t t, const Image& under,
                              const Rect& underBox, uint8_t shown[256], std::vector<Rect>& changed) {
        c.redrawChanges(frame, t, under, underBox, shown, changed);
    }
    static void finishTransition(FXImageControl& c) { c.finishTransition(); }
    // A picture given while still loading, and its arrival (see FXImageControl::arrived).
    static const Picture& awaited(const FXImageControl& c) { return c.awaited(); }
    static void arrived(FXImageControl& c, Picture p, int64_t endBy) { c.arrived(std::move(p), endBy); }
    // After each composed frame: whether the control is on the screen now.
    static void framePresented(FXImageControl& c) { c.framePresented(); }
};

}  // namespace zp
