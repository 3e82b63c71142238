/*
 * Keeps one surface per output in a map keyed by the output, and draws the main frame on the
 * primary one. show() picks that output, covers those present and then listens for outputs coming
 * and going; cover() and drop() keep the map in step until hide() undoes it. The first
 * otherOutputs() call switches to a cycle per output: from then on the others are addressed by id
 * through presentOn() and doneWith(), and the primary's place is not handed on when it goes.
 */
#include "platform/wayland/wayland_saver.h"

#include "platform/wayland/wayland_display.h"

namespace zp::wayland {

WaylandSaver::WaylandSaver(WaylandDisplay& display, std::string outputName, std::string title, Input input)
    : display_(display), outputName_(std::move(outputName)), title_(std::move(title)), input_(std::move(input)) {}

WaylandSaver::~WaylandSaver() { hide(); }

void WaylandSaver::show() {
    if (shown_) return;
    shown_ = true;
    // Chosen before any surface is made, because cover() compares each output with it to decide
    // which one gets the frame.
    primary_ = display_.pick(outputName_);
    for (Output* o : display_.outputs()) cover(*o);
    display_.outputAdded = [this](Output& o) { cover(o); };
    display_.outputRemoved = [this](Output& o) { drop(o); };
    WaylandInput::Reports reports{input_.move, input_.down, input_.key};
    seat_ = std::make_unique<WaylandInput>(display_, std::move(reports),
                                           [this](wl_surface* s) { return placement(s); });
    display_.flush();
}

void WaylandSaver::cover(Output& output) {
    if (!shown_ || surfaces_.count(&output)) return;
    auto surface = std::make_unique<OutputSurface>(display_, output, title_, [this, o = &output] { surfaceClosed(o); });
    surface->failed = [this](const std::string& why) {
        if (input_.failed) input_.failed(why);
    };
    // With no primary left, the next output to arrive takes the frame; once each output has its
    // own cycle, it gets an id instead.
    if (!primary_ && !eachOutput_) primary_ = &output;
    surface->show(&output == primary_ ? frame_ : nullptr);
    OutputSurface* s = surfaces_.emplace(&output, std::move(surface)).first->second.get();
    if (!eachOutput_ || &output == primary_) return;
    const int id = ids_.idOf(&output);
    s->resized = [this, id] {
        if (outputResized) outputResized(id);
    };
    if (outputAdded) outputAdded(id);
}

// With a cycle on every output the primary one's goes on, drawn nowhere, rather than take
// another output's place.
void WaylandSaver::drop(Output& output) {
    // Erased first, so choosePrimary() below cannot pick this output again even if the display
    // still lists it.
    surfaces_.erase(&output);
    // Read before forget(), since the id is needed for the report; an output without one is told
    // as 0.
    const bool known = ids_.known(&output);
    if (eachOutput_ && (known || primary_ == &output)) {
        const int gone = known ? ids_.idOf(&output) : 0;
        ids_.forget(&output);
        if (primary_ == &output) primary_ = nullptr;
        if (outputRemoved) outputRemoved(gone);
    } else if (primary_ == &output) {
        primary_ = nullptr;
        choosePrimary();
    }
    display_.flush();
}

OutputSurface* WaylandSaver::surfaceOf(int id) const {
    const auto it = surfaces_.find(ids_.handleOf(id));
    return it == surfaces_.end() ? nullptr : it->second.get();
}

std::vector<int> WaylandSaver::otherOutputs() {
    if (!shown_) return {};
    // Taken on the first call only: placement() and cycleAt() keep counting from this corner even
    // after the primary output is gone.
    if (!eachOutput_ && primary_) primaryX_ = primary_->x, primaryY_ = primary_->y;
    eachOutput_ = true;
    std::vector<int> ids;
    for (Output* o : display_.outputs()) {
        const auto s = surfaces_.find(o);
        if (o == primary_ || s == surfaces_.end()) continue;
        const int id = ids_.idOf(o);
        s->second->resized = [this, id] {
            if (outputResized) outputResized(id);
        };
        ids.push_back(id);
    }
    return ids;
}

bool WaylandSaver::primaryInDevicePixels() {
    const auto it = primary_ ? surfaces_.find(primary_) : surfaces_.end();
    if (it == surfaces_.end()) return false;
    primaryDevice_ = true;
    it->second->resized = [this] {
        if (outputResized) outputResized(0);
    };
    if (frame_) it->second->showDevicePixels(frame_);
    const auto [w, h] = primaryDevicePixels();
    // An output of 1920 by 1080 with scale 2 and no buffer size yet gives 3840 by 2160, so the
    // answer is true.
    return w != primary_->width || h != primary_->height;
}

std::pair<int, int> WaylandSaver::primaryDevicePixels() const {
    const auto it = primary_ ? surfaces_.find(primary_) : surfaces_.end();
    if (it == surfaces_.end()) return {0, 0};
    if (it->second->bufferSize().first > 0) return it->second->bufferSize();
    return {primary_->width * std::max(1, primary_->scale), primary_->height * std::max(1, primary_->scale)};
}

std::pair<int, int> WaylandSaver::devicePixels(int id) const {
    if (const OutputSurface* s = surfaceOf(id); s && s->bufferSize().first > 0) return s->bufferSize();
    const Output* o = ids_.handleOf(id);
    if (!o) return {1, 1};
    return {o->width * std::max(1, o->scale), o->height * std::max(1, o->scale)};
}

double WaylandSaver::scaleOf(int id) const {
    // The surface's scale is counted in 120ths, so 180 gives 1.5, which the output's whole-number
    // scale cannot express.
    if (const OutputSurface* s = surfaceOf(id); s && s->bufferSize().first > 0) return s->scale120() / 120.0;
    const Output* o = ids_.handleOf(id);
    return o ? std::max(1, o->scale) : 1.0;
}

void WaylandSaver::presentOn(int id, const Image* frame, std::span<const Rect> damage) {
    OutputSurface* s = surfaceOf(id);
    if (!s) return;
    // A new id starts with a null entry, so its first frame is shown whole; the same pointer again
    // means only the damaged rectangles changed. The entry is also what makes cycleAt() consider
    // the output.
    const Image*& shown = cycleFrames_[id];
    if (frame != shown) {
        shown = frame;
        s->showDevicePixels(frame);
    } else {
        s->present(damage);
    }
}

void WaylandSaver::doneWith(int id) {
    cycleFrames_.erase(id);
    if (OutputSurface* s = surfaceOf(id)) s->show(nullptr);
}

std::optional<std::pair<int, std::pair<float, float>>> WaylandSaver::cycleAt(float x, float y) const {
    if (!eachOutput_) return std::nullopt;
    // Back to the desktop coordinates the outputs are placed in. With the primary's corner at
    // (1920, 0), x = -100 becomes 1820; on an output at (0, 0) with scale 1.5 that is 2730 buffer
    // pixels.
    const double gx = x + primaryX_, gy = y + primaryY_;
    for (const auto& [output, id] : ids_.all()) {
        if (!cycleFrames_.count(id)) continue;
        if (gx < output->x || gy < output->y || gx >= output->x + output->width || gy >= output->y + output->height)
            continue;
        const double scale = scaleOf(id);
        return std::make_pair(id, std::make_pair(static_cast<float>((gx - output->x) * scale),
                                                 static_cast<float>((gy - output->y) * scale)));
    }
    return std::nullopt;
}

// The cycle goes on where it can be seen.
void WaylandSaver::choosePrimary() {
    if (primary_ || surfaces_.empty()) return;
    for (Output* o : display_.outputs()) {
        auto it = surfaces_.find(o);
        if (it == surfaces_.end()) continue;
        primary_ = o;
        it->second->show(frame_);
        return;
    }
}

// A compositor closes the surfaces of an output it removes, just before the output goes:
// that is no reason to end. Once the compositor has caught up, a surface closed on an
// output still there ends the saver, as a window closed by the window system does.
void WaylandSaver::surfaceClosed(Output* output) {
    display_.afterRoundTrip([this, output, alive = std::weak_ptr<bool>(alive_)] {
        // The answer may come after this object is destroyed, so the weak pointer is tested before
        // any member is read. Below, the output pointer is only compared, as the output itself may
        // be gone by then.
        if (alive.expired() || !shown_) return;
        for (Output* o : display_.outputs())
            if (o == output) {
                if (input_.closing) input_.closing();
                return;
            }
    });
}

void WaylandSaver::present(const Image* frame, std::span<const Rect> damage) {
    auto it = primary_ ? surfaces_.find(primary_) : surfaces_.end();
    if (frame != frame_) {
        // Kept even when the primary has no surface, so choosePrimary() or cover() can show it
        // later.
        frame_ = frame;
        if (it != surfaces_.end() && primaryDevice_) it->second->showDevicePixels(frame_);
        else if (it != surfaces_.end()) it->second->show(frame_);
    } else if (it != surfaces_.end()) {
        it->second->present(damage);
    }
}

void WaylandSaver::hide() {
    if (!shown_) return;
    shown_ = false;
    display_.outputAdded = nullptr;
    display_.outputRemoved = nullptr;
    // The seat's placement callback searches the surfaces, so it goes before they do.
    seat_.reset();
    surfaces_.clear();
    primary_ = nullptr;
    display_.flush();
}

// Positions on any surface count from the primary output's corner, where the frame is.
std::optional<std::pair<int, int>> WaylandSaver::placement(wl_surface* surface) const {
    for (const auto& [output, s] : surfaces_) {
        if (s->surface() != surface) continue;
        const int px = eachOutput_ ? primaryX_ : primary_ ? primary_->x : 0;
        const int py = eachOutput_ ? primaryY_ : primary_ ? primary_->y : 0;
        return std::make_pair(output->x - px, output->y - py);
    }
    return std::nullopt;
}

}  // namespace zp::wayland
