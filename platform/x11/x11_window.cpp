/*
 * Asks the X server about the pointer and about windows, and watches one window for its end, over
 * the connection Qt already holds. The pointer and geometry queries wait for the server's reply,
 * while the watch sits in Qt's native event stream and hears events as the event loop reads them.
 * Positions and sizes leave here divided by the primary screen's pixel ratio, whichever screen the
 * window is on. Without an X connection the functions return empty results and the watch is not
 * installed.
 */
#include "platform/x11/x11_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <xcb/xcb.h>

namespace zp::qt {

xcb_connection_t* x11Connection() {
    // Qt owns the connection, so callers must not close it. It is null before the application
    // object exists and on another platform, such as Wayland.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

namespace {
xcb_connection_t* connection() { return x11Connection(); }

double devicePixelRatio() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->devicePixelRatio() : 1.0;
}
}  // namespace

bool x11IsRootWindow(unsigned long window) {
    xcb_connection_t* c = connection();
    if (!c) return false;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        if (it.data->root == window) return true;
    return false;
}

std::optional<QPointF> x11PointerPosition() {
    xcb_connection_t* c = connection();
    if (!c) return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return std::nullopt;
    xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
    if (!p) return std::nullopt;
    const double dpr = devicePixelRatio();
    const QPointF at(p->root_x / dpr, p->root_y / dpr);
    std::free(p);
    return at;
}

QRect x11WindowGeometry(unsigned long window) {
    xcb_connection_t* c = connection();
    if (!c) return {};
    // A window that no longer exists gives a null reply and an error that must be freed here;
    // freeing the null error of a success does nothing.
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_drawable_t>(window)), &error);
    std::free(error);
    if (!g) return {};
    const double dpr = devicePixelRatio();
    // X gives x and y relative to the window's parent, so they are screen positions only for a
    // child of the root. At a ratio of 2, a width of 2560 becomes 1280.
    QRect r(qRound(g->x / dpr), qRound(g->y / dpr), qRound(g->width / dpr), qRound(g->height / dpr));
    std::free(g);
    return r;
}

}  // namespace zp::qt

namespace zp::qt {

X11DestroyWatch::X11DestroyWatch(unsigned long window, std::function<void()> gone, bool ownWindow,
                                 std::function<void(QSize)> resized)
    : window_(window), gone_(std::move(gone)), ownWindow_(ownWindow), resized_(std::move(resized)) {
    xcb_connection_t* c = connection();
    if (!c) return;
    // Adds to what this client hears of the window; another client's window keeps its own.
    // Qt already hears its own windows' structure (and a new mask would replace its own).
    if (!ownWindow) {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, static_cast<xcb_window_t>(window), XCB_CW_EVENT_MASK, &mask);
        // xcb buffers requests; without the flush the server might not learn of the mask until
        // some later request.
        xcb_flush(c);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11DestroyWatch::~X11DestroyWatch() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11DestroyWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event another client sent: a DestroyNotify sent that way arrives as 145
    // and is matched as 17.
    const uint8_t type = e->response_type & ~0x80;
    const bool destroyed =
        type == XCB_DESTROY_NOTIFY && reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window == window_;
    const bool unmapped = ownWindow_ && type == XCB_UNMAP_NOTIFY &&
                          reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window == window_;
    // An own window that is unmapped and then destroyed calls gone_ twice, so the callback must
    // bear repetition.
    if ((destroyed || unmapped) && gone_) gone_();
    if (type == XCB_CONFIGURE_NOTIFY && resized_) {
        const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
        const double dpr = devicePixelRatio();
        // ConfigureNotify also reports moves, so resized_ can hear the same size again.
        if (c->window == window_) resized_(QSize(qRound(c->width / dpr), qRound(c->height / dpr)));
    }
    // False lets Qt go on to handle the event itself.
    return false;
}

void x11SetBlackBackground(unsigned long window) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t black = screen ? screen->black_pixel : 0;
    // The new background repaints nothing already shown; it counts from the next time the server
    // clears the window.
    xcb_change_window_attributes(c, static_cast<xcb_window_t>(window), XCB_CW_BACK_PIXEL, &black);
    xcb_flush(c);
}

}  // namespace zp::qt
