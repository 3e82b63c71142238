/*
 * Puts changed rectangles of a frame on an X window, from the frame's own shared memory, from a
 * shared copy, or over the connection. present() picks the route and sets source_, and put() sends
 * one rectangle from it. Each put that asks for a completion event adds an entry to reports_,
 * which the event filter removes when the event arrives. Pixels the server may still be reading
 * must not be written, so waitForCompletion() comes before a change, and the owner of a shared
 * frame calls frameWillChange() before composing into it.
 */
#include "platform/x11/shm_presenter.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "platform/x11/x11_window.h"

#include "platform/x11/shared_frame_memory.h"
#include "ui/trace.h"

namespace zp::qt {

namespace {

// Whether pixels 0x00RRGGBB (the top byte ignored) are what the window's visual shows.
bool takesFramePixels(xcb_connection_t* c, xcb_window_t window, uint8_t* depth) {
    // Either reply is null when its request fails; ok then stays false, and freeing null does
    // nothing.
    auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    bool ok = false;
    if (attrs && geometry && (geometry->depth == 24 || geometry->depth == 32)) {
        *depth = geometry->depth;
        const xcb_setup_t* setup = xcb_get_setup(c);
        bool formatOk = false;
        // Depth 24 says nothing about storage: a server may pack such pixels into 3 bytes, which
        // would not match the frame's 4 bytes per pixel.
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == geometry->depth) formatOk = f.data->bits_per_pixel == 32;
        for (auto s = xcb_setup_roots_iterator(setup); s.rem && !ok; xcb_screen_next(&s))
            for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem && !ok; xcb_depth_next(&d))
                for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                    if (v.data->visual_id == attrs->visual) {
                        // Masks and byte order must both fit, as pixels are sent unconverted: on a
                        // little-endian machine 0x00FF8040 lies in memory as 40 80 FF 00, which a
                        // server reading the most significant byte first would take for other
                        // colours.
                        ok = formatOk && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                             v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF &&
                             setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
                        break;
                    }
    }
    std::free(attrs);
    std::free(geometry);
    return ok;
}

}  // namespace

std::unique_ptr<X11FramePresenter> X11FramePresenter::create(unsigned long window) {
    xcb_connection_t* c = x11Connection();
    uint8_t depth = 0;
    if (!c || !takesFramePixels(c, static_cast<xcb_window_t>(window), &depth)) return nullptr;
    return std::unique_ptr<X11FramePresenter>(new X11FramePresenter(c, static_cast<uint32_t>(window), depth));
}

X11FramePresenter::X11FramePresenter(xcb_connection_t* c, uint32_t window, uint8_t depth)
    : c_(c), window_(window), depth_(depth) {
    gc_ = xcb_generate_id(c_);
    const uint32_t noExposures = 0;
    xcb_create_gc(c_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c_, &xcb_shm_id);
    // The variable turns sharing off by being set at all, whatever its value.
    shmAvailable_ = shm && shm->present && std::getenv("ZP_NO_SHM") == nullptr;
    // Completions and exposures arrive through this filter; without it reports_ would never shrink
    // and exposed parts would stay black.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11FramePresenter::~X11FramePresenter() {
    // The application object may be destroyed before the window, and instance() is null from then
    // on.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    detachSegment();
    xcb_free_gc(c_, gc_);
    xcb_flush(c_);
}

// A shared copy of the frame's size, for frames kept elsewhere (a scaled copy for a small
// window, or the heap when the frame's own memory could not be shared).
bool X11FramePresenter::attachSegment(int width, int height) {
    detachSegment();
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    // The allocator falls back to the heap without saying so; only the lookup by address tells
    // which kind of memory came back, and heap memory would be of no use as a copy here.
    void* addr = copyMemory_.allocate(bytes, alignof(uint32_t));
    const X11SharedFrameMemory::Segment* shared = X11SharedFrameMemory::find(addr);
    if (!shared) {  // the heap: the server cannot see our memory
        copyMemory_.deallocate(addr, bytes, alignof(uint32_t));
        return false;
    }
    shmAddr_ = static_cast<uint32_t*>(addr);
    width_ = width;
    height_ = height;
    source_ = {shared->id, width, height};
    return true;
}

void X11FramePresenter::detachSegment() {
    if (!shmAddr_) return;
    waitForCompletion();
    // The size must equal the one allocated, so width_ and height_ may change only after this.
    copyMemory_.deallocate(shmAddr_, static_cast<size_t>(width_) * height_ * 4, alignof(uint32_t));
    shmAddr_ = nullptr;
    source_ = {};
}

// The server handles requests in order: once it has answered a later one, every put sent
// before it is done. Normally the completion came long ago, a frame interval earlier.
void X11FramePresenter::waitForCompletion() {
    // Entries up to stale_ are known done, so a round trip is needed only for later ones. With 3
    // entries and stale_ 0 it is made and stale_ becomes 3; one more put gives 4 against 3, and
    // the next call waits again.
    if (reports_.size() <= stale_) return;
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    // Done, though their reports are still on their way: the frames among them are on the
    // screen now, and are traced so here rather than when the toolkit hands the reports on.
    for (size_t k = stale_; k < reports_.size(); ++k)
        if (reports_[k] == Report::Frame) {
            trace("shown", 1);
            reports_[k] = Report::None;
        }
    stale_ = reports_.size();
}

void X11FramePresenter::frameWillChange() {
    // The other routes need no wait here: the shared copy is guarded in present(), and plain puts
    // have already taken their pixels.
    if (fromFrame_) waitForCompletion();
}

void X11FramePresenter::present(const Image& frame, std::span<const Rect> damage) {
    // The pointer outlives this call, since a later exposure redraws from it: the caller must keep
    // the Image alive and in place.
    lastFrame_ = &frame;
    // A frame composed in shared memory is put from where it lies, with no copy.
    if (const auto* shared = X11SharedFrameMemory::find(frame.pixels.data())) {
        // Ends the use of a copy left from an earlier heap frame; when there is none this does
        // nothing, so it costs nothing on the frames that follow.
        detachSegment();
        fromFrame_ = true;
        source_ = {shared->id, frame.width, frame.height};
        std::vector<Rect> shown;
        for (const Rect& d : damage)
            if (const Rect r = intersect(d, {0, 0, frame.width, frame.height}); !r.empty()) shown.push_back(r);
        for (size_t i = 0; i < shown.size(); ++i) put(shown[i], i + 1 == shown.size() ? Report::Frame : Report::None);
        xcb_flush(c_);
        return;
    }
    // The last frame was shared and this one is not. Clearing source_ makes put() use the
    // connection unless a copy is attached below.
    if (fromFrame_) {
        waitForCompletion();
        fromFrame_ = false;
        source_ = {};
    }
    if (shmAvailable_ && (frame.width != width_ || frame.height != height_ || !shmAddr_)) {
        if (attachSegment(frame.width, frame.height)) {
            // A new segment holds nothing of the frame yet, so the whole frame is copied and put,
            // and the damage, which that covers, is dropped.
            std::memcpy(shmAddr_, frame.pixels.data(), frame.pixels.size() * 4);
            damage = {};
            put({0, 0, width_, height_}, Report::Frame);
        } else {
            // A failed attempt is not repeated for later frames; this one goes on with its damage
            // over the connection.
            shmAvailable_ = false;
        }
    }
    // Earlier puts may still be reading the copy that the loop below overwrites.
    if (shmAddr_) waitForCompletion();
    std::vector<Rect> shown;
    for (const Rect& d : damage) {
        const Rect r = intersect(d, {0, 0, frame.width, frame.height});
        if (r.empty()) continue;
        if (shmAddr_) {
            // The copy has the frame's layout, so a pixel keeps its index: with width 1920, x 5
            // and y 10 it is 10 * 1920 + 5 = 19205.
            for (int y = r.y; y < r.bottom(); ++y)
                std::memcpy(shmAddr_ + static_cast<size_t>(y) * width_ + r.x, frame.row(y) + r.x,
                            static_cast<size_t>(r.w) * 4);
        }
        shown.push_back(r);
    }
    // Only the frame's last put reports its completion: the server does them in order.
    for (size_t i = 0; i < shown.size(); ++i) put(shown[i], i + 1 == shown.size() ? Report::Frame : Report::None);
    if (!shown.empty() && !shmAddr_) trace("shown", 0);
    xcb_flush(c_);
}

void X11FramePresenter::put(const Rect& r, Report report) {
    if (!source_.seg) {
        if (lastFrame_) putOverConnection(*lastFrame_, r);
        return;
    }
    const bool notify = report != Report::None;
    // The source and destination corners are the same point, as the frame lies at the window's
    // top-left. The full image size goes along because the server needs the row length to find the
    // rectangle.
    xcb_shm_put_image(c_, window_, gc_, static_cast<uint16_t>(source_.width), static_cast<uint16_t>(source_.height),
                      static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y), static_cast<uint16_t>(r.w),
                      static_cast<uint16_t>(r.h), static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), depth_,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, notify ? 1 : 0, source_.seg, 0);
    // One entry for each completion event asked for, in sending order: the filter matches them by
    // position alone.
    if (notify) reports_.push_back(report);
}

// Plain puts, in strips of whole rows that fit the server's largest request.
void X11FramePresenter::putOverConnection(const Image& frame, const Rect& r) {
    // The limit comes in units of 4 bytes, and 64 bytes are left for the request's header. At
    // 65535 units that is 262076 bytes, so rows of 1920 pixels (7680 bytes) go 34 at a time, and
    // 100 rows take strips of 34, 34 and 32.
    const size_t maxBytes = static_cast<size_t>(xcb_get_maximum_request_length(c_)) * 4 - 64;
    const int rowsPerStrip = std::max(1, static_cast<int>(maxBytes / (static_cast<size_t>(r.w) * 4)));
    for (int y = r.y; y < r.bottom(); y += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, r.bottom() - y);
        // A strip is packed to the rectangle's width, since a plain put has no way to skip the
        // rest of a frame's row.
        strip_.resize(static_cast<size_t>(r.w) * rows);
        for (int k = 0; k < rows; ++k)
            std::memcpy(strip_.data() + static_cast<size_t>(k) * r.w, frame.row(y + k) + r.x, static_cast<size_t>(r.w) * 4);
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<uint16_t>(r.w),
                      static_cast<uint16_t>(rows), static_cast<int16_t>(r.x), static_cast<int16_t>(y), 0, depth_,
                      static_cast<uint32_t>(strip_.size() * 4), reinterpret_cast<const uint8_t*>(strip_.data()));
    }
}

bool X11FramePresenter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client.
    const uint8_t type = e->response_type & ~0x80;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c_, &xcb_shm_id);
    // The server assigns the extension's event numbers when it starts, so the type is compared
    // relative to its first one.
    if (shm && shm->present && type == shm->first_event + XCB_SHM_COMPLETION) {
        const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(e);
        // The filter sees the events of the whole application, including completions for other
        // windows, which must not use up an entry here.
        if (done->drawable == window_ && !reports_.empty()) {
            if (reports_.front() == Report::Frame) trace("shown", 1);
            reports_.pop_front();
            // Entries leave from the front, where the stale ones are, so the count shrinks with
            // them.
            if (stale_ > 0) --stale_;
        }
    } else if (type == XCB_EXPOSE) {
        const auto* x = reinterpret_cast<const xcb_expose_event_t*>(e);
        if (x->window == window_ && lastFrame_) {
            // The server painted the window's black background there: the frame goes back.
            const Rect r = intersect({x->x, x->y, x->width, x->height}, {0, 0, lastFrame_->width, lastFrame_->height});
            if (!r.empty()) {
                if (source_.seg) waitForCompletion();
                // Asks for a completion like a frame does, so later writes wait for this put too,
                // but it is not traced as a frame shown.
                put(r, Report::Exposure);
                xcb_flush(c_);
            }
        }
    }
    // Even the events used here go on to the toolkit and to other filters, such as another
    // window's presenter.
    return false;
}

}  // namespace zp::qt
