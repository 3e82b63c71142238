/*
 * Shows one image, or plain black, across one Wayland output. The compositor's configure events
 * give the logical size, from which setScale picks a buffer size, makes two shared-memory buffers
 * and sets up the viewport or buffer scale. New damage is noted twice, in each buffer's stale list
 * and in pending_, and commit then draws one free buffer and hands it over. A commit that cannot
 * go ahead yet leaves its damage waiting, and a frame callback or a buffer's release tries again.
 * Nothing is drawn until the first configure has arrived.
 */
#include "platform/wayland/output_surface.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <wayland-client.h>

#include "fractional-scale-client.h"
#include "platform/wayland/layer_shell.h"
#include "platform/wayland/scaled_copy.h"
#include "platform/wayland/wayland_display.h"
#include "ui/trace.h"
#include "viewporter-client.h"
#include "xdg-shell-client.h"

namespace zp::wayland {

namespace {
// Beyond this many rectangles waiting for a buffer, they are merged into their bounds.
constexpr size_t kMaxRects = 16;

// The list never stays longer than kMaxRects: the 17th rectangle collapses all of them into one.
// The bounds may cover pixels that did not change, which costs some extra copying but loses no
// damage.
void addRect(std::vector<Rect>& list, const Rect& r) {
    if (r.empty()) return;
    list.push_back(r);
    if (list.size() <= kMaxRects) return;
    Rect all;
    for (const Rect& x : list) all = unite(all, x);
    list.assign(1, all);
}
}  // namespace

// Plain functions with the signatures libwayland's C listener tables need; `data` is the
// OutputSurface given when the listener was added.
struct SurfaceListeners {
    static void layerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t w, uint32_t h) {
        // The acknowledgement has to go out before the commit that answers it, and configure may
        // commit at once.
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        static_cast<OutputSurface*>(data)->configure(serial, static_cast<int>(w), static_cast<int>(h));
    }
    static void layerClosed(void* data, zwlr_layer_surface_v1*) {
        auto* s = static_cast<OutputSurface*>(data);
        if (s->closed_) s->closed_();
    }
    static void xdgSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
        auto* s = static_cast<OutputSurface*>(data);
        xdg_surface_ack_configure(surface, serial);
        // The toplevel's own event only stores the size; this one ends the group of configure
        // events, so the size is applied here.
        s->configure(serial, s->toplevelWidth_, s->toplevelHeight_);
    }
    static void toplevelConfigure(void* data, xdg_toplevel*, int32_t w, int32_t h, wl_array*) {
        auto* s = static_cast<OutputSurface*>(data);
        s->toplevelWidth_ = w;
        s->toplevelHeight_ = h;
    }
    static void toplevelClose(void* data, xdg_toplevel*) { layerClosed(data, nullptr); }
    static void toplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
    static void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
    // The scale comes in 120ths: 180 means 1.5.
    static void preferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
        static_cast<OutputSurface*>(data)->setScale(static_cast<int>(scale));
    }
    static void frameDone(void* data, wl_callback* cb, uint32_t) {
        wl_callback_destroy(cb);
        auto* s = static_cast<OutputSurface*>(data);
        // A frame callback fires once. Unless the pointer is cleared first, the commit below would
        // take a frame to be still under way and return.
        s->frameCallback_ = nullptr;
        trace("shown", 1);  // the compositor has put the last commit on the screen
        s->commit();
    }
};

namespace {
// libwayland keeps the pointer to a listener table rather than a copy, so the tables must live as
// long as the objects using them. Their entries follow the order of the protocol's events.
const zwlr_layer_surface_v1_listener kLayerListener = {SurfaceListeners::layerConfigure, SurfaceListeners::layerClosed};
const xdg_surface_listener kXdgSurfaceListener = {SurfaceListeners::xdgSurfaceConfigure};
const xdg_toplevel_listener kToplevelListener = {SurfaceListeners::toplevelConfigure, SurfaceListeners::toplevelClose,
                                                 SurfaceListeners::toplevelBounds,
                                                 SurfaceListeners::toplevelCapabilities};
const wp_fractional_scale_v1_listener kFractionalListener = {SurfaceListeners::preferredScale};
const wl_callback_listener kFrameListener = {SurfaceListeners::frameDone};
}  // namespace

OutputSurface::OutputSurface(WaylandDisplay& display, Output& output, const std::string& title,
                             std::function<void()> closed)
    : display_(display), output_(output), closed_(std::move(closed)) {
    // A first guess from the output's integer scale, 240 for scale 2, until a preferred fractional
    // scale arrives.
    scale120_ = 120 * std::max(1, output.scale);
    surface_ = wl_compositor_create_surface(display.compositor());
    // Opaque everywhere: the compositor need draw nothing beneath.
    wl_region* opaque = wl_compositor_create_region(display.compositor());
    wl_region_add(opaque, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_set_opaque_region(surface_, opaque);
    wl_region_destroy(opaque);
    if (display.viewporter()) viewport_ = wp_viewporter_get_viewport(display.viewporter(), surface_);
    // A fractional scale is of use only with a viewport to map the buffer back to the logical
    // size.
    if (display.fractionalScale() && viewport_) {
        fractionalScale_ = wp_fractional_scale_manager_v1_get_fractional_scale(display.fractionalScale(), surface_);
        wp_fractional_scale_v1_add_listener(fractionalScale_, &kFractionalListener, this);
    }
    // The layer shell is preferred, as it can place the surface above other windows; a fullscreen
    // toplevel is the fallback.
    if (display.layerShell()) {
        layer_ = zwlr_layer_shell_v1_get_layer_surface(display.layerShell(), surface_, output.output,
                                                       ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "z_palto");
        zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // Size 0 by 0 leaves both dimensions to the compositor, which is allowed because all four
        // edges are anchored. The exclusive zone of -1 lets the surface reach under panels instead
        // of making room for them.
        zwlr_layer_surface_v1_set_size(layer_, 0, 0);
        zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        zwlr_layer_surface_v1_add_listener(layer_, &kLayerListener, this);
    } else if (display.wmBase()) {
        xdgSurface_ = xdg_wm_base_get_xdg_surface(display.wmBase(), surface_);
        xdg_surface_add_listener(xdgSurface_, &kXdgSurfaceListener, this);
        toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
        xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
        xdg_toplevel_set_title(toplevel_, title.c_str());
        xdg_toplevel_set_app_id(toplevel_, "z_palto");
        xdg_toplevel_set_fullscreen(toplevel_, output.output);
    }
    // The first commit carries no buffer: the compositor answers with the size.
    wl_surface_commit(surface_);
    display.flush();
}

OutputSurface::~OutputSurface() {
    // Destroying the callback keeps it from firing later with a dangling pointer. The toplevel has
    // to go before its xdg_surface, and the role objects before the wl_surface.
    if (frameCallback_) wl_callback_destroy(frameCallback_);
    if (fractionalScale_) wp_fractional_scale_v1_destroy(fractionalScale_);
    if (viewport_) wp_viewport_destroy(viewport_);
    if (toplevel_) xdg_toplevel_destroy(toplevel_);
    if (xdgSurface_) xdg_surface_destroy(xdgSurface_);
    if (layer_) zwlr_layer_surface_v1_destroy(layer_);
    buffers_ = {};
    wl_surface_destroy(surface_);
    display_.flush();
}

void OutputSurface::configure(uint32_t, int width, int height) {
    // Zero leaves the size to the client: the output's.
    width_ = width > 0 ? width : output_.width;
    height_ = height > 0 ? height : output_.height;
    configured_ = true;
    // The output's scale may have changed with its size (an output set to scale 2 while the
    // saver runs is configured again at half the size).
    setScale(fractional() ? scale120_ : 120 * std::max(1, output_.scale));
}

// Buffers in device pixels: the logical size times the scale. An integer scale is the
// buffer scale; a fractional one goes through the viewport, which maps the buffer back
// onto the logical size. The viewport also takes a smaller buffer where the device size
// is not needed or cannot be had: a single black pixel for an output that shows only
// black, and, for one beyond kMaxBufferSide a side or whose memory is refused, the
// logical size or less, scaled up.
void OutputSurface::setScale(int scale120) {
    if (scale120 <= 0) scale120 = 120;
    scale120_ = scale120;
    // A scale that arrives before the first configure is only remembered, and configure applies it
    // later. After a failure no further buffers are tried.
    if (!configured_ || failed_) return;
    // Rounds to the nearest pixel: 1367 at scale 180 gives (246060 + 60) / 120 = 2051. The 64-bit
    // product cannot overflow.
    const auto sizeAt = [this](int s120) {
        return std::make_pair(static_cast<int>((static_cast<int64_t>(width_) * s120 + 60) / 120),
                              static_cast<int>((static_cast<int64_t>(height_) * s120 + 60) / 120));
    };
    std::vector<int> tries;  // scales to try, in 120ths
    if (!frame_ && viewport_) {
        tries = {0};  // one pixel
    } else if (!viewport_ || devicePixels_) {
        tries = {scale120_};  // the frames come at this size: nothing else will do
    } else {
        const int longest = std::max(width_, height_);
        // The largest scale at which the longer side still fits in kMaxBufferSide, and never more
        // than the wanted one.
        const int fits = static_cast<int>(std::min<int64_t>(scale120_, int64_t{kMaxBufferSide} * 120 / std::max(1, longest)));
        // At most four sizes, none below an eighth of the logical size. From 180 the scales are
        // 180, 120, 60, 30; from 120 they are 120, 60, 30, 15.
        for (int s = fits; s >= 15 && tries.size() < 4; s = (s == fits && s > 120) ? 120 : s / 2) tries.push_back(s);
    }
    const auto before = bufferSize();
    // Cleared so that an older error is not reported as the cause; if it is still 0 at the end,
    // ENOMEM stands in.
    errno = 0;
    const std::string reason = [&]() -> std::string {
        for (int s : tries) {
            const auto [bw, bh] = s == 0 ? std::make_pair(1, 1) : sizeAt(s);
            // Buffers are kept only if both size and scale match.
            const bool same = buffers_[0] && buffers_[0]->width() == bw && buffers_[0]->height() == bh;
            if ((same && s == bufferScale120_) || makeBuffers(bw, bh)) {
                bufferScale120_ = s == 0 ? scale120_ : s;
                return "";
            }
        }
        const auto [bw, bh] = sizeAt(scale120_);
        return "no frame buffer of " + std::to_string(bw) + " x " + std::to_string(bh) + " for output " +
               output_.name + ": " + std::strerror(errno ? errno : ENOMEM);
    }();
    if (!reason.empty()) {
        // With the buffers gone, later calls to commit and present find nothing to draw into and
        // do nothing.
        failed_ = true;
        buffers_ = {};
        if (failed) failed(reason);
        return;
    }
    const bool black = !frame_ && viewport_;
    if (black) {
        // The middle of the one pixel, so that a filtering compositor samples nothing else.
        wl_surface_set_buffer_scale(surface_, 1);
        wp_viewport_set_source(viewport_, wl_fixed_from_double(0.25), wl_fixed_from_double(0.25),
                               wl_fixed_from_double(0.5), wl_fixed_from_double(0.5));
        wp_viewport_set_destination(viewport_, width_, height_);
    } else if (fractional() || viewported()) {
        wl_surface_set_buffer_scale(surface_, 1);
        // Four times -1 unsets the source rectangle, which may still be the one set for the black
        // pixel.
        if (viewport_) wp_viewport_set_source(viewport_, wl_fixed_from_int(-1), wl_fixed_from_int(-1),
                                              wl_fixed_from_int(-1), wl_fixed_from_int(-1));
        wp_viewport_set_destination(viewport_, width_, height_);
    } else {
        if (viewport_) {
            wp_viewport_set_source(viewport_, wl_fixed_from_int(-1), wl_fixed_from_int(-1), wl_fixed_from_int(-1),
                                   wl_fixed_from_int(-1));
            // Unsets the destination as well, so that the buffer scale alone decides the surface's
            // size.
            wp_viewport_set_destination(viewport_, -1, -1);
        }
        wl_surface_set_buffer_scale(surface_, scale120_ / 120);
    }
    damageAll();
    commit();
    // Comes last, when the new buffers are in place, and only if the pixel size really changed.
    if (resized && bufferSize() != before) resized();
}

// Two buffers of this size, or none (errno says why).
bool OutputSurface::makeBuffers(int width, int height) {
    if (width > kMaxBufferSide || height > kMaxBufferSide) {
        errno = EFBIG;
        return false;
    }
    // Built aside, so that if either buffer fails the old pair stays in use.
    std::array<std::unique_ptr<ShmBuffer>, 2> made;
    for (auto& b : made) {
        b = ShmBuffer::create(display_.shm(), width, height);
        if (!b) return false;
        // A release is what wakes a commit that found both buffers busy.
        b->released = [this] { commit(); };
    }
    buffers_ = std::move(made);
    return true;
}

std::pair<int, int> OutputSurface::bufferSize() const {
    return buffers_[0] ? std::make_pair(buffers_[0]->width(), buffers_[0]->height()) : std::make_pair(0, 0);
}

void OutputSurface::showDevicePixels(const Image* frame) {
    // Must be set before show, which may call setScale, where this flag rules out smaller buffers.
    devicePixels_ = true;
    show(frame);
}

void OutputSurface::show(const Image* frame) {
    const bool black = !frame_, nowBlack = !frame;
    // Only the pointer is kept and later draws read through it, so the image must outlive its use
    // here.
    frame_ = frame;
    if (black != nowBlack && configured_) {
        setScale(scale120_);  // black wants one pixel, a frame the whole output
        return;
    }
    damageAll();
    commit();
}

void OutputSurface::damageAll() {
    if (!buffers_[0]) return;
    const Rect all{0, 0, buffers_[0]->width(), buffers_[0]->height()};
    // Each buffer's stale list says what that buffer lacks; pending_ says what the compositor has
    // not yet been told.
    for (auto& b : buffers_)
        if (b) b->stale.assign(1, all);
    pending_.assign(1, all);
}

Rect OutputSurface::toBuffer(const Rect& r) const {
    return buffers_[0] ? toBufferRect(r, frameScale120(), buffers_[0]->width(), buffers_[0]->height()) : Rect{};
}

void OutputSurface::present(std::span<const Rect> damage) {
    if (!frame_) return;
    for (const Rect& d : damage) {
        const Rect r = toBuffer(d);
        if (r.empty()) continue;
        // Both buffers miss the change, though only one is drawn next; the other catches up on its
        // own turn.
        for (auto& b : buffers_)
            if (b) addRect(b->stale, r);
        addRect(pending_, r);
    }
    commit();
}

void OutputSurface::commit() {
    // One frame at a time: damage presented while a callback is outstanding gathers in pending_
    // and goes out together.
    if (!configured_ || frameCallback_ || pending_.empty()) return;
    ShmBuffer* b = nullptr;
    for (auto& candidate : buffers_)
        if (candidate && !candidate->busy) { b = candidate.get(); break; }
    if (!b) return;  // both with the compositor: the next release commits
    draw(*b);
    wl_surface_attach(surface_, b->buffer(), 0, 0);
    b->busy = true;
    for (const Rect& r : pending_) wl_surface_damage_buffer(surface_, r.x, r.y, r.w, r.h);
    pending_.clear();
    // The callback belongs to the next commit, so it has to be requested before it.
    frameCallback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frameCallback_, &kFrameListener, this);
    wl_surface_commit(surface_);
    display_.flush();
}

void OutputSurface::draw(ShmBuffer& b) {
    // Stale areas can exceed the pending damage. If A changed in the last frame and B in this one,
    // the second buffer needs both, while the compositor is told only of B.
    for (const Rect& r : b.stale) drawScaled(b.row(0), b.width(), r, frame_, frameScale120());
    b.stale.clear();
}

}  // namespace zp::wayland
