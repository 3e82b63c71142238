// Input on the saver windows: hit-testing in the stacking order, and the reports the
// program's handlers get for keys, buttons and pointer movement.
#include "ui/session.h"

#include <cmath>

#include "ui/session_screens.h"
#include "ui/trace.h"

namespace zp {

// Top of the stacking order down, the first shown control under the point.
Session::Hit Session::hitTest(const ScreenCycle& c, float x, float y) const {
    // Rounded down, not toward zero: a cast alone would turn -0.4 into 0 and let a point just
    // outside the left or top edge hit a control that starts there.
    const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
    const auto layers = c.window->layers();
    for (auto l = layers.rbegin(); l != layers.rend(); ++l) {
        const Rect b = l->control.bounds();
        // A hidden control is passed over, so the point falls through to what lies beneath it. The
        // hit carries both positions: with a control at x = 100, a point at 130.5 gives 30.5
        // within the control and 130.5 in the window.
        if (l->control.Visible() && b.contains(px, py))
            return {&*l, x - static_cast<float>(b.x), y - static_cast<float>(b.y), x, y};
    }
    // With no control hit, the position within the surface is the window position itself.
    return {nullptr, x, y, x, y};
}

Session::Target Session::targetOf(const ScreenCycle& c, const NamedControl<FXImageControl>* hit) const {
    if (hit) return {hit->name, hit->index};
    if (const auto* surface = c.window->background()) return {surface->name, surface->index};
    return {c.window->name(), -1};
}

void Session::raise(Program& p, std::string_view control, EventKind kind, EventArgs& args) {
    // An event the table has no handler for is simply dropped.
    if (const EventHandler* h = events_.find(control, kind)) h->run(p, args);
}

void Session::reportMove(ScreenCycle& c, const Hit& hit, int16_t button, int16_t shift) {
    // Stored before the handler runs, as the surface the next checkSurfaceUnderPointer compares
    // with.
    c.pointerSurface = hit;
    c.program->Pointer = {hit.windowX, hit.windowY};
    const Target to = targetOf(c, hit.control);
    raise(*c.program, to.name, EventKind::MouseMove,
          {.Index = to.index, .Button = button, .Shift = shift, .X = hit.x, .Y = hit.y});
}

// As a window system does, a surface that comes or goes under a resting pointer gets a
// mouse-move report of its own: same place, new surface.
void Session::checkSurfaceUnderPointer(ScreenCycle& c) {
    // There is no resting pointer until a first move has come, nor once screenRemoved has reset
    // it.
    if (!c.pointer || ended_) return;
    const Hit hit = hitTest(c, c.pointer->first, c.pointer->second);
    // The surface already reported gets no second report, so this can be called repeatedly while
    // nothing changes under the pointer.
    if (c.pointerSurface && hit == *c.pointerSurface) return;
    reportMove(c, hit, 0, 0);
}

void Session::move(ScreenCycle& c, float x, float y, int16_t button, int16_t shift) {
    if (ended_ || !c.shown) return;
    // Read once for the event: handlers that ask for eventTime() get this same moment however long
    // they run.
    eventTime_ = platform_.now();
    trace("move", static_cast<int64_t>(x), static_cast<int64_t>(y), eventTime_);
    c.pointer = {x, y};
    reportMove(c, hitTest(c, x, y), button, shift);
    afterEvent();
}

// A press leaves the stored pointer and its surface as they were; only move and reportMove change
// them.
void Session::press(ScreenCycle& c, float x, float y, int16_t button, int16_t shift) {
    if (ended_ || !c.shown) return;
    eventTime_ = platform_.now();
    trace("press", button, eventTime_);
    const Hit hit = hitTest(c, x, y);
    const Target to = targetOf(c, hit.control);
    raise(*c.program, to.name, EventKind::MouseDown,
          {.Index = to.index, .Button = button, .Shift = shift, .X = hit.x, .Y = hit.y});
    afterEvent();
}

void Session::key(ScreenCycle& c, int16_t keyCode, int16_t shift) {
    // Traced ahead of the checks, so a key that is then ignored still shows in the trace.
    trace("key", platform_.now());
    if (ended_ || !c.shown) return;
    eventTime_ = platform_.now();
    // The picture surface holds the focus for as long as the saver runs.
    const Target to = targetOf(c, nullptr);
    raise(*c.program, to.name, EventKind::KeyDown, {.Index = to.index, .KeyCode = keyCode, .Shift = shift});
    afterEvent();
}

void Session::mouseMove(float x, float y, int16_t button, int16_t shift) {
    // While another event is being handled, the turn is refused and the lambda waits to make this
    // same call later. It captures the arguments by value because it outlives this call.
    const Turn turn(*this, [=, this] { mouseMove(x, y, button, shift); });
    if (turn) move(primary_, x, y, button, shift);
}

void Session::mouseDown(float x, float y, int16_t button, int16_t shift) {
    const Turn turn(*this, [=, this] { mouseDown(x, y, button, shift); });
    if (turn) press(primary_, x, y, button, shift);
}

void Session::keyDown(int16_t keyCode, int16_t shift) {
    const Turn turn(*this, [=, this] { keyDown(keyCode, shift); });
    if (turn) key(primary_, keyCode, shift);
}

void Session::mouseMove(On on, float x, float y, int16_t button, int16_t shift) {
    const Turn turn(*this, [=, this] { mouseMove(on, x, y, button, shift); });
    if (!turn) return;
    // The cycle is looked up only once the turn is granted: a report that waited may find its
    // monitor gone, and is then dropped.
    if (ScreenCycle* c = cycleOn(on.screen)) move(*c, x, y, button, shift);
}

void Session::mouseDown(On on, float x, float y, int16_t button, int16_t shift) {
    const Turn turn(*this, [=, this] { mouseDown(on, x, y, button, shift); });
    if (!turn) return;
    if (ScreenCycle* c = cycleOn(on.screen)) press(*c, x, y, button, shift);
}

void Session::keyDown(On on, int16_t keyCode, int16_t shift) {
    const Turn turn(*this, [=, this] { keyDown(on, keyCode, shift); });
    if (!turn) return;
    // Keeps the trace complete for a key on a screen without a cycle, as key() does for the keys
    // it ignores.
    if (ScreenCycle* c = cycleOn(on.screen)) key(*c, keyCode, shift);
    else trace("key", platform_.now());
}

void Session::windowClosing() {
    const Turn turn(*this, [this] { windowClosing(); });
    if (!turn) return;
    if (ended_ || !primary_.loaded) return;
    trace("closing", platform_.now());
    UnloadSaverWindow();
    // The program ends only if the unload went through and no dialog is loaded; a loaded dialog
    // keeps it running.
    if (!primary_.loaded && !dialogLoaded_) finish(0);
}

void Session::terminate() {
    if (ended_) return;
    // During an event, windowClosing() would only queue itself, and the queue is emptied below, so
    // it is not called.
    if (!busy_) windowClosing();
    // The close may itself have ended the program, and the steps below must not end it a second
    // time.
    if (ended_) return;
    ended_ = true;
    waiting_.clear();
    platform_.wakeAt(-1);
    platform_.end(0);
}

}  // namespace zp
