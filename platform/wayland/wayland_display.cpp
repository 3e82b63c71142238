/*
 * Connects to the compositor, binds the globals it announces and keeps a list of its outputs up to
 * date. open() makes the connection and waits for the first announcements; watch() must follow
 * before later events are read through Qt's loop. Listener callbacks receive the WaylandDisplay or
 * the Output as their data pointer and update it, and the owner hears of changes through the
 * std::function members. Errors found while reading, dispatching or flushing in the loop end in
 * connectionLost(), which sets `lost_` and so stops further reads and flushes.
 */
#include "platform/wayland/wayland_display.h"

#include <QAbstractEventDispatcher>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <wayland-client.h>

#include "fractional-scale-client.h"
#include "platform/wayland/layer_shell.h"
#include "viewporter-client.h"
#include "xdg-output-client.h"
#include "xdg-shell-client.h"

namespace zp::wayland {

// libwayland wants plain C function pointers, so these static functions carry each event to the
// private methods; the class names this struct a friend for that.
struct RegistryListeners {
    static void global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
        static_cast<WaylandDisplay*>(data)->bindGlobal(name, interface, version);
    }
    static void globalRemove(void* data, wl_registry*, uint32_t name) {
        static_cast<WaylandDisplay*>(data)->removeGlobal(name);
    }
};

namespace {

const wl_registry_listener kRegistryListener = {RegistryListeners::global, RegistryListeners::globalRemove};

// A client that leaves pings unanswered may be treated as hung by the compositor.
const xdg_wm_base_listener kPingListener = {
    [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

// Binding above the offered version is a protocol error, and binding above the wanted one could
// bring events the listener tables have no entry for. Offered 6 and wanted 4 binds 4; offered 2
// binds 2.
template <typename T>
T* bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

}  // namespace

// Fills an Output piece by piece as its properties arrive, from wl_output and from the xdg-output
// object beside it. The values count as a whole only at wl_output's `done`, which hands over to
// outputDone().
struct OutputListeners {
    static void geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                         const char*, int32_t) {
        auto* o = static_cast<Output*>(data);
        // The position from xdg-output wins: once it has come, a later geometry event must not
        // overwrite it.
        if (!o->haveLogical) { o->x = x; o->y = y; }
    }
    static void mode(void* data, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
        auto* o = static_cast<Output*>(data);
        // An output may list modes it is not using; only the current one gives its size.
        if (flags & WL_OUTPUT_MODE_CURRENT) { o->modeWidth = w; o->modeHeight = h; }
    }
    static void done(void* data, wl_output*) {
        auto* o = static_cast<Output*>(data);
        o->owner->outputDone(*o);
    }
    static void scale(void* data, wl_output*, int32_t factor) { static_cast<Output*>(data)->scale = std::max(1, factor); }
    static void name(void* data, wl_output*, const char* n) {
        auto* o = static_cast<Output*>(data);
        // Fills the name only while there is none, whereas xdgName() replaces whatever is there.
        if (o->name.empty()) o->name = n;
    }
    static void description(void*, wl_output*, const char*) {}

    static void logicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
        auto* o = static_cast<Output*>(data);
        o->x = x; o->y = y; o->haveLogical = true;
    }
    static void logicalSize(void* data, zxdg_output_v1*, int32_t w, int32_t h) {
        auto* o = static_cast<Output*>(data);
        o->width = w; o->height = h; o->haveLogical = true;
    }
    static void xdgDone(void*, zxdg_output_v1*) {}
    static void xdgName(void* data, zxdg_output_v1*, const char* n) { static_cast<Output*>(data)->name = n; }
    static void xdgDescription(void*, zxdg_output_v1*, const char*) {}
};

namespace {
const zxdg_output_v1_listener kXdgOutputListener = {
    OutputListeners::logicalPosition, OutputListeners::logicalSize, OutputListeners::xdgDone,
    OutputListeners::xdgName, OutputListeners::xdgDescription,
};
}  // namespace

std::string WaylandDisplay::socketName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? name : "wayland-0";
}

// Every early return drops `d`, whose destructor releases what was bound so far and disconnects.
std::unique_ptr<WaylandDisplay> WaylandDisplay::open() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return nullptr;
    std::unique_ptr<WaylandDisplay> d(new WaylandDisplay);
    d->display_ = display;
    d->registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(d->registry_, &kRegistryListener, d.get());
    // The globals, then what the outputs say of themselves.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) return nullptr;
    // Without these two no surface or shared-memory buffer can be made. The other globals may be
    // missing, and their pointers then stay null.
    if (!d->compositor_ || !d->shm_) return nullptr;
    return d;
}

// The notifiers go first, because they watch the descriptor that the disconnect closes. Every
// proxy has to be destroyed while the connection still exists, and each xdg-output goes before the
// wl_output it describes.
WaylandDisplay::~WaylandDisplay() {
    readable_.reset();
    writable_.reset();
    for (auto& o : outputs_) {
        if (o->xdgOutput) zxdg_output_v1_destroy(o->xdgOutput);
        wl_output_destroy(o->output);
    }
    if (seat_) wl_seat_destroy(seat_);
    if (xdgOutputs_) zxdg_output_manager_v1_destroy(xdgOutputs_);
    if (fractionalScale_) wp_fractional_scale_manager_v1_destroy(fractionalScale_);
    if (viewporter_) wp_viewporter_destroy(viewporter_);
    if (wmBase_) xdg_wm_base_destroy(wmBase_);
    if (layerShell_) zwlr_layer_shell_v1_destroy(layerShell_);
    if (shm_) wl_shm_destroy(shm_);
    if (compositor_) wl_compositor_destroy(compositor_);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) {
        // Destroy requests are only queued until a flush sends them.
        wl_display_flush(display_);
        wl_display_disconnect(display_);
    }
}

// Runs for each global announced, at start-up as well as later, for instance when a monitor is
// plugged in. Interfaces not named here are ignored.
void WaylandDisplay::bindGlobal(uint32_t name, const char* interface, uint32_t version) {
    const std::string_view i(interface);
    if (i == wl_compositor_interface.name) {
        compositor_ = bind<wl_compositor>(registry_, name, &wl_compositor_interface, version, 4);
    } else if (i == wl_shm_interface.name) {
        shm_ = bind<wl_shm>(registry_, name, &wl_shm_interface, version, 1);
    } else if (i == zwlr_layer_shell_v1_interface.name && !std::getenv("ZP_WAYLAND_NO_LAYER_SHELL")) {
        layerShell_ = bind<zwlr_layer_shell_v1>(registry_, name, &zwlr_layer_shell_v1_interface, version, 3);
    } else if (i == xdg_wm_base_interface.name) {
        wmBase_ = bind<xdg_wm_base>(registry_, name, &xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(wmBase_, &kPingListener, nullptr);
    } else if (i == wp_viewporter_interface.name) {
        viewporter_ = bind<wp_viewporter>(registry_, name, &wp_viewporter_interface, version, 1);
    } else if (i == wp_fractional_scale_manager_v1_interface.name) {
        fractionalScale_ = bind<wp_fractional_scale_manager_v1>(registry_, name,
                                                                &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (i == zxdg_output_manager_v1_interface.name) {
        xdgOutputs_ = bind<zxdg_output_manager_v1>(registry_, name, &zxdg_output_manager_v1_interface, version, 3);
        // Globals come in any order: outputs announced before this manager are described now,
        // later ones by addOutput().
        for (auto& o : outputs_) describeOutput(*o);
    } else if (i == wl_seat_interface.name && !seat_) {
        static const wl_seat_listener seatListener = {
            [](void* data, wl_seat*, uint32_t caps) {
                auto* d = static_cast<WaylandDisplay*>(data);
                // Kept as well as reported, since this event can arrive during open(), before
                // anyone has set `seatChanged`.
                d->seatCapabilities_ = caps;
                if (d->seatChanged) d->seatChanged(caps);
            },
            [](void*, wl_seat*, const char*) {},
        };
        seat_ = bind<wl_seat>(registry_, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(seat_, &seatListener, this);
    } else if (i == wl_output_interface.name) {
        addOutput(name, version);
    }
}

// Starts following an output without reporting it; outputAdded waits for the first `done`.
void WaylandDisplay::addOutput(uint32_t name, uint32_t version) {
    static const wl_output_listener listener = {
        OutputListeners::geometry, OutputListeners::mode, OutputListeners::done,
        OutputListeners::scale,    OutputListeners::name, OutputListeners::description,
    };
    // The listeners hold this address, so the Output lives on the heap, where growth of `outputs_`
    // does not move it.
    auto o = std::make_unique<Output>();
    o->owner = this;
    o->globalName = name;
    o->output = bind<wl_output>(registry_, name, &wl_output_interface, version, 4);
    wl_output_add_listener(o->output, &listener, o.get());
    describeOutput(*o);
    outputs_.push_back(std::move(o));
}

// Does nothing without a manager or when the output already has its xdg-output, so both callers
// may call it whichever global came first.
void WaylandDisplay::describeOutput(Output& o) {
    if (!xdgOutputs_ || o.xdgOutput) return;
    o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, o.output);
    zxdg_output_v1_add_listener(o.xdgOutput, &kXdgOutputListener, &o);
}

// Without the logical size of the desktop's own description, the mode divided by the
// scale is the size a client sees.
void WaylandDisplay::outputDone(Output& o) {
    // A 3840 x 2160 mode at scale 2 becomes 1920 x 1080. While no logical size is known this is
    // worked out again at each `done`, so a change of mode or scale is followed.
    if (!o.haveLogical || o.width <= 0 || o.height <= 0) {
        o.width = std::max(1, o.modeWidth / std::max(1, o.scale));
        o.height = std::max(1, o.modeHeight / std::max(1, o.scale));
    }
    const bool first = !o.described;
    // Set before the callback, so that outputs() already includes this output when the handler
    // asks.
    o.described = true;
    if (first && outputAdded) outputAdded(o);
}

// The name may belong to some other kind of global; then no output matches and nothing happens.
void WaylandDisplay::removeGlobal(uint32_t name) {
    for (auto it = outputs_.begin(); it != outputs_.end(); ++it) {
        Output& o = **it;
        if (o.globalName != name) continue;
        // Told while the Output is still whole. After the erase below, pointers to it are invalid,
        // so the handler must let go of them. An output that was never reported as added is not
        // reported as removed.
        if (o.described && outputRemoved) outputRemoved(o);
        if (o.xdgOutput) zxdg_output_v1_destroy(o.xdgOutput);
        wl_output_destroy(o.output);
        outputs_.erase(it);
        return;
    }
}

std::vector<Output*> WaylandDisplay::outputs() const {
    std::vector<Output*> out;
    for (const auto& o : outputs_)
        if (o->described) out.push_back(o.get());
    return out;
}

// Null only when no output has been described yet.
Output* WaylandDisplay::pick(const std::string& name) const {
    const std::vector<Output*> all = outputs();
    for (Output* o : all)
        if (!name.empty() && o->name == name) return o;
    return all.empty() ? nullptr : all.front();
}

// A second call does nothing, as the notifiers already exist.
void WaylandDisplay::watch() {
    if (readable_) return;
    const int fd = wl_display_get_fd(display_);
    readable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    writable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    // A socket is writable nearly all the time, so this notifier would fire without pause; flush()
    // turns it on only while output is held back.
    writable_->setEnabled(false);
    connect(writable_.get(), &QSocketNotifier::activated, this, [this] { flush(); });
    // Whatever is still queued goes out before the loop sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { flush(); });
    // Events already read during the start-up round trips wait in the queue.
    if (wl_display_dispatch_pending(display_) < 0) return connectionLost();
    flush();
}

void WaylandDisplay::readEvents() {
    if (lost_) return;
    // Another reader cannot exist on this connection; a failed prepare means events are
    // already queued, and dispatching them comes first.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) return connectionLost();
    }
    // A successful prepare must be followed by a read or a cancel. The read only fills the queue;
    // the dispatch after it runs the listeners.
    if (wl_display_read_events(display_) < 0) return connectionLost();
    if (wl_display_dispatch_pending(display_) < 0) return connectionLost();
    // Listeners may have queued requests, such as the pong to a ping.
    flush();
}

void WaylandDisplay::flush() {
    if (lost_) return;
    if (wl_display_flush(display_) >= 0) {
        if (writable_) writable_->setEnabled(false);
        return;
    }
    // The socket's buffer is full: the rest stays queued, and the write notifier calls flush()
    // again once there is room.
    if (errno == EAGAIN) {
        if (writable_) writable_->setEnabled(true);
        return;
    }
    connectionLost();
}

// The flag lets `lost` be called once only, however many paths meet the error. The notifiers are
// turned off because a closed socket keeps reporting itself ready.
void WaylandDisplay::connectionLost() {
    if (lost_) return;
    lost_ = true;
    if (readable_) readable_->setEnabled(false);
    if (writable_) writable_->setEnabled(false);
    if (lost) lost();
}

// The compositor handles requests in order, so its answer to the sync shows that the earlier ones
// are done. If the connection ends first, `then` is not called.
void WaylandDisplay::afterRoundTrip(std::function<void()> then) {
    static const wl_callback_listener listener = {
        [](void* data, wl_callback* cb, uint32_t) {
            auto* f = static_cast<std::function<void()>*>(data);
            wl_callback_destroy(cb);
            (*f)();
            delete f;
        },
    };
    wl_callback* cb = wl_display_sync(display_);
    // The function has to outlive this call, so it moves to the heap, and the listener deletes it
    // after running it.
    wl_callback_add_listener(cb, &listener, new std::function<void()>(std::move(then)));
    flush();
}

// Qt's connection notices on a thread of its own and ends the process right after this:
// the line must be out before either caller returns.
void reportCompositorGone() {
    static std::mutex lock;
    static bool said = false;
    // Held through the write and not just the test, so a second thread finds `said` true only
    // after the line has been flushed.
    const std::lock_guard<std::mutex> hold(lock);
    if (said) return;
    said = true;
    std::fprintf(stderr, "z_palto: the Wayland compositor (%s) went away\n", WaylandDisplay::socketName().c_str());
    std::fflush(stderr);
}

}  // namespace zp::wayland
