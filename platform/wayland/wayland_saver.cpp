#include "platform/wayland/wayland_saver.h"

#include "platform/wayland/wayland_display.h"

namespace zp::wayland {

WaylandSaver::WaylandSaver(WaylandDisplay& display, std::string outputName, std::string title, Input input)
    : display_(display), outputName_(std::move(outputName)), title_(std::move(title)), input_(std::move(input)) {}

WaylandSaver::~WaylandSaver() { hide(); }

void WaylandSaver::show() {
    if (shown_) return;
    shown_ = true;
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
    if (!primary_) primary_ = &output;
    surface->show(&output == primary_ ? frame_ : nullptr);
    surfaces_[&output] = std::move(surface);
}

void WaylandSaver::drop(Output& output) {
    surfaces_.erase(&output);
    if (primary_ == &output) {
        primary_ = nullptr;
        choosePrimary();
    }
    display_.flush();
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
        frame_ = frame;
        if (it != surfaces_.end()) it->second->show(frame_);
    } else if (it != surfaces_.end()) {
        it->second->present(damage);
    }
}

void WaylandSaver::hide() {
    if (!shown_) return;
    shown_ = false;
    display_.outputAdded = nullptr;
    display_.outputRemoved = nullptr;
    seat_.reset();
    surfaces_.clear();
    primary_ = nullptr;
    display_.flush();
}

// Positions on any surface count from the primary output's corner, where the frame is.
std::optional<std::pair<int, int>> WaylandSaver::placement(wl_surface* surface) const {
    for (const auto& [output, s] : surfaces_) {
        if (s->surface() != surface) continue;
        const int px = primary_ ? primary_->x : 0, py = primary_ ? primary_->y : 0;
        return std::make_pair(output->x - px, output->y - py);
    }
    return std::nullopt;
}

}  // namespace zp::wayland
