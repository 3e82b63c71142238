#pragma once
#include <cstdint>

#include "ui/fximage.h"
#include "ui/picbuf.h"
#include "ui/timer.h"

namespace zp {

// The session's face of the window's controls: connecting each to the clock, the damage it
// causes and the pictures it reads, placing it as designed, and delivering a timer's tick.
// The program's handlers never include this; they see only the controls' properties.
struct ControlWiring {
    static void attach(Timer& t, const EventClock* clock) { t.attach(clock); }
    static void ticked(Timer& t, int64_t at) { t.ticked(at); }
    static void startAt(Timer& t, int64_t at) { t.startAt(at); }
    static void attach(PicBufControl& b, const ImageStore* store) { b.attach(store); }
    static void attach(FXImageControl& c, const EventClock* clock, DamageSink* sink, RevealCache* reveals = nullptr) {
        c.attach(clock, sink, reveals);
    }
    static void setDesignRect(FXImageControl& c, float left, float top, float width, float height) {
        c.setDesignRect(left, top, width, height);
    }
    static void replacePicture(FXImageControl& c, const Picture& old, const Picture& now) { c.replacePicture(old, now); }
    // Shown smaller than the screen: drawn at the scaler's scale, its pictures shrunk.
    static void setScaler(FXImageControl& c, PictureScaler* scaler) { c.setScaler(scaler); }
};

}  // namespace zp
