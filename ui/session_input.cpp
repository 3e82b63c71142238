// Input on the saver window: hit-testing in the stacking order, and the reports the
// program's handlers get for keys, buttons and pointer movement.
#include "ui/session.h"

#include <cmath>

#include "ui/trace.h"

namespace zp {

// Top of the stacking order down, the first shown control under the point.
Session::Hit Session::hitTest(float x, float y) const {
    const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
    const auto layers = window_->layers();
    for (auto c = layers.rbegin(); c != layers.rend(); ++c) {
        const Rect b = c->control.bounds();
        if (c->control.Visible() && b.contains(px, py))
            return {&*c, x - static_cast<float>(b.x), y - static_cast<float>(b.y), x, y};
    }
    return {nullptr, x, y, x, y};
}

Session::Target Session::targetOf(const NamedControl<FXImageControl>* hit) const {
    if (hit) return {hit->name, hit->index};
    if (const auto* surface = window_->background()) return {surface->name, surface->index};
    return {window_->name(), -1};
}

void Session::raise(std::string_view control, EventKind kind, EventArgs& args) {
    if (const EventHandler* h = events_.find(control, kind)) h->run(*this, args);
}

void Session::reportMove(const Hit& hit, int16_t button, int16_t shift) {
    pointerSurface_ = hit;
    Pointer = {hit.windowX, hit.windowY};
    const Target to = targetOf(hit.control);
    raise(to.name, EventKind::MouseMove, {.Index = to.index, .Button = button, .Shift = shift, .X = hit.x, .Y = hit.y});
}

// As a window system does, a surface that comes or goes under a resting pointer gets a
// mouse-move report of its own: same place, new surface.
void Session::checkSurfaceUnderPointer() {
    if (!pointer_ || ended_) return;
    const Hit hit = hitTest(pointer_->first, pointer_->second);
    if (pointerSurface_ && hit == *pointerSurface_) return;
    reportMove(hit, 0, 0);
}

void Session::mouseMove(float x, float y, int16_t button, int16_t shift) {
    const Turn turn(*this, [=, this] { mouseMove(x, y, button, shift); });
    if (!turn) return;
    if (ended_ || !saverShown_) return;
    eventTime_ = platform_.now();
    pointer_ = {x, y};
    reportMove(hitTest(x, y), button, shift);
    afterEvent();
}

void Session::mouseDown(float x, float y, int16_t button, int16_t shift) {
    const Turn turn(*this, [=, this] { mouseDown(x, y, button, shift); });
    if (!turn) return;
    if (ended_ || !saverShown_) return;
    eventTime_ = platform_.now();
    const Hit hit = hitTest(x, y);
    const Target to = targetOf(hit.control);
    raise(to.name, EventKind::MouseDown, {.Index = to.index, .Button = button, .Shift = shift, .X = hit.x, .Y = hit.y});
    afterEvent();
}

void Session::keyDown(int16_t keyCode, int16_t shift) {
    const Turn turn(*this, [=, this] { keyDown(keyCode, shift); });
    if (!turn) return;
    trace("key", platform_.now());
    if (ended_ || !saverShown_) return;
    eventTime_ = platform_.now();
    // The picture surface holds the focus for as long as the saver runs.
    const Target to = targetOf(nullptr);
    raise(to.name, EventKind::KeyDown, {.Index = to.index, .KeyCode = keyCode, .Shift = shift});
    afterEvent();
}

void Session::windowClosing() {
    const Turn turn(*this, [this] { windowClosing(); });
    if (!turn) return;
    if (ended_ || !windowLoaded_) return;
    UnloadSaverWindow();
    if (!windowLoaded_ && !dialogLoaded_) finish(0);
}

void Session::terminate() {
    if (ended_) return;
    if (!busy_) windowClosing();
    if (ended_) return;
    ended_ = true;
    waiting_.clear();
    platform_.wakeAt(-1);
    platform_.end(0);
}

}  // namespace zp
