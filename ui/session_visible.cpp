// Only what can be seen: once a window is laid out, each picture keeps the part of it that
// the controls showing it can show on their screens, and a picture no control shows keeps
// its size alone. Sizes, places and frames are those of the whole pictures.
#include <algorithm>
#include <cmath>

#include "ui/control_wiring.h"
#include "ui/session.h"
#include "ui/trace.h"

namespace zp {

namespace {
// Where a control would show a picture of this size, in the picture's own pixels, clipped
// to a frame of this size (its top-left corner placed as FXImageControl::bounds places it).
Rect shownPart(const FXImageControl& c, int width, int height, const Image& frame) {
    const int left = static_cast<int>(std::floor(c.Left())), top = static_cast<int>(std::floor(c.Top()));
    const Rect on = intersect({left, top, width, height}, {0, 0, frame.width, frame.height});
    return on.empty() ? Rect{} : Rect{on.x - left, on.y - top, on.w, on.h};
}

bool within(const Rect& inner, const Rect& outer) {
    return inner.empty() || intersect(inner, outer) == inner;
}
}  // namespace

std::optional<Rect> Session::neededPart(int16_t handle, int width, int height) {
    Rect need;
    bool used = false;
    for (ScreenCycle* c : cycles()) {
        if (!c->loaded || !c->shown || !c->window) continue;
        const auto buffers = c->window->buffers();
        const auto uses = c->window->bufferUses();
        bool holds = false;
        for (size_t i = 0; i < buffers.size(); ++i) holds |= buffers[i].control.ImageHandle() == handle;
        if (!holds) continue;
        // A window shrunk to its host's size shows pictures shrunk whole; one whose layout
        // still waits for a picture may yet move its controls.
        if (c->scaler || c->window->layoutSizes() != c->laidOutFor) return std::nullopt;
        for (size_t i = 0; i < buffers.size(); ++i) {
            if (uses[i].laysOut && !images_.sizeKnown(buffers[i].control.ImageHandle())) return std::nullopt;
            if (buffers[i].control.ImageHandle() != handle) continue;
            if (!uses[i].known()) return std::nullopt;
            used = true;
            if (uses[i].shownBy) need = unite(need, shownPart(*uses[i].shownBy, width, height, c->compositor.frame()));
        }
    }
    if (!used) return std::nullopt;
    return need;
}

std::vector<int16_t> Session::keepOnlyVisible() {
    std::vector<int16_t> changed;
    if (ended_) return changed;
    for (const auto& [handle, from] : loadedFrom_) {
        if (images_.pending(handle) || reloading_.count(handle)) continue;
        const Picture& p = images_.get(handle);
        if (!p || p->width == 0) continue;
        const std::optional<Rect> need = neededPart(handle, p->width, p->height);
        if (!need) continue;
        const Rect kept = p->keptPart();
        if (*need == kept || (need->empty() && kept.empty())) continue;
        if (within(*need, kept)) {
            try {
                replaceKept(handle, std::make_shared<const Image>(keptPartOf(*p, *need)));
                changed.push_back(handle);
                trace("kept", handle, need->w, need->h);
            } catch (const std::bad_alloc&) {
                // kept as it is: more than is needed, all that is needed
            }
        } else {
            // The layout now shows more of it than was kept (a screen grown, a window moved):
            // it is read again, and cut again once it is there.
            reloading_.insert(handle);
            trace("reload", handle);
            reloadPicture(handle, from, *need);
        }
    }
    return changed;
}

// The budget counts the picture already (as decoded the first time, never given back while
// the set lives): read again, it takes nothing more, or each new layout would take more.
// A picture made from the decoded one (a photograph fitted to its slot) is decoded whole.
void Session::reloadPicture(int16_t handle, const LoadedFrom& from, const Rect& need) {
    const std::optional<Rect> part = from.finish ? std::nullopt : std::optional<Rect>(need);
    if (!platform_.loadsInBackground()) {
        PictureBudget uncounted;
        const Picture p = loadPicture(platform_.pictureDecoder(), from.path, uncounted, {}, part);
        reloading_.erase(handle);
        replaceKept(handle, from.finish ? finishPicture(from.finish, p) : p);
        return;
    }
    if (loader_) loader_->reload(handle, from.path, from.finish, part);  // it loaded the picture first
    else reloading_.erase(handle);
}

void Session::tellParts() {
    if (!loader_ || partAsked_.empty()) return;
    const bool shown = !ended_ && primary_.loaded && primary_.shown;
    if (shown)
        for (ScreenCycle* c : cycles()) {
            if (!c->loaded || !c->shown || !c->window) continue;
            const auto buffers = c->window->buffers();
            const auto uses = c->window->bufferUses();
            for (size_t i = 0; i < buffers.size(); ++i)
                if (uses[i].laysOut && !images_.sizeKnown(buffers[i].control.ImageHandle())) return;
        }
    for (const int16_t handle : partAsked_) {
        const auto [width, height] = images_.size(handle);  // as its header gave it
        const std::optional<Rect> part = shown ? neededPart(handle, width, height) : std::nullopt;
        loader_->keepPart(handle, part);
        if (part) trace("part", handle, part->w, part->h);
    }
    partAsked_.clear();
}

void Session::replaceKept(int16_t handle, Picture now) {
    const Picture old = images_.get(handle);
    images_.put(handle, std::move(now));
    const Picture& kept = images_.get(handle);
    if (kept == old) return;  // an empty picture is not put
    for (ScreenCycle* c : cycles())
        if (c->window)
            for (auto& l : c->window->layers()) ControlWiring::replacePicture(l.control, old, kept);
}

// Pictures the window never shows are read for their size alone: their files wait in the
// loader while the screen is being covered, so this is known before they are read.
void Session::readSizesOnly() {
    if (!loader_ || primary_.scaler || !primary_.window) return;
    const auto buffers = primary_.window->buffers();
    const auto uses = primary_.window->bufferUses();
    for (size_t i = 0; i < buffers.size(); ++i) {
        const int16_t handle = buffers[i].control.ImageHandle();
        if (!uses[i].sizeOnly || !images_.pending(handle) || !loadedFrom_.count(handle)) continue;
        bool shownElsewhere = false;
        for (size_t j = 0; j < buffers.size(); ++j)
            shownElsewhere |= j != i && !uses[j].sizeOnly && buffers[j].control.ImageHandle() == handle;
        if (!shownElsewhere) loader_->sizeOnly(handle);
    }
}

}  // namespace zp
