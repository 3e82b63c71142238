/*
 * Shows the saver's large frame shrunk inside a window that another program owns. Each frame goes
 * through present: FittedFrame scales the damaged parts, FrameBuffer takes the scaled pixels, and
 * the invalidated rectangles come back as WM_PAINT, where paint copies them to the screen. The
 * scaler and the buffer are made by fitTo at the client area's size and replaced together when
 * follow finds that size changed. Destruction of the window is reported through onGone_.
 */
#include "platform/win32/preview_window.h"

namespace zp::win32 {

namespace {

constexpr wchar_t kClassName[] = L"Z_PaltoPreview";

// Wine draws no child window whose parent belongs to another process; there the preview is
// a borderless popup owned by the parent's top-level window and kept over its client area.
bool childrenOfOtherProcessesShow() {
    // This export exists only in Wine's ntdll.dll, so finding it tells Wine from Windows.
    return !GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
}

RECT clientOnScreen(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    // The two points are the rectangle's corners, moved from client to screen coordinates in one
    // call.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

PreviewWindow::PreviewWindow(HINSTANCE instance, HWND parent, int width, int height, std::function<void()> onGone)
    : frameWidth_(width), frameHeight_(height), onGone_(std::move(onGone)) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &PreviewWindow::proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);

    parent_ = parent;
    if (childrenOfOtherProcessesShow()) {
        RECT client{};
        GetClientRect(parent, &client);
        // The last argument carries this object to proc, which stores it at WM_NCCREATE.
        // WS_DISABLED keeps mouse and keyboard input away from the window.
        hwnd_ = CreateWindowExW(0, kClassName, L"Preview", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, client.right,
                                client.bottom, parent, nullptr, instance, this);
    } else {
        overlay_ = true;
        const RECT r = clientOnScreen(parent);
        // An owner has to be a top-level window, hence GA_ROOT; Windows destroys an owned popup
        // together with its owner.
        hwnd_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kClassName, L"Preview",
                                WS_POPUP | WS_VISIBLE | WS_DISABLED, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, GetAncestor(parent, GA_ROOT), nullptr, instance, this);
    }
}

// A new scaler has seen no frame, so the last one is run through it whole; otherwise only parts
// damaged later would appear at the new size.
void PreviewWindow::fitTo(int width, int height) {
    fitted_ = std::make_unique<FittedFrame>(frameWidth_, frameHeight_, width, height);
    buffer_ = std::make_unique<FrameBuffer>(width, height);
    if (lastFrame_) {
        const Rect whole{0, 0, frameWidth_, frameHeight_};
        buffer_->update(fitted_->image(), fitted_->update(*lastFrame_, std::span(&whole, 1)));
    }
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void PreviewWindow::follow() {
    if (!alive()) return;
    if (overlay_) {
        const RECT r = clientOnScreen(parent_);
        RECT now{};
        GetWindowRect(hwnd_, &now);
        if (!EqualRect(&r, &now))
            SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT client{};
    GetClientRect(hwnd_, &client);
    // Rebuilds at the first call and after a change of size; with the size unchanged the scaled
    // picture is kept.
    if (!fitted_ || client.right != fitted_->image().width || client.bottom != fitted_->image().height)
        fitTo(client.right, client.bottom);
}

void PreviewWindow::present(const Image& frame, std::span<const Rect> damage) {
    // Set before follow, because fitTo fills the new picture from it.
    lastFrame_ = &frame;
    if (!fitted_) follow();
    if (!fitted_ || !buffer_) return;
    // The damage comes in frame pixels, and the rectangles returned are in the preview's pixels,
    // as the buffer and the window need them.
    for (const Rect& r : fitted_->update(frame, damage)) {
        buffer_->update(fitted_->image(), std::span(&r, 1));
        RECT rc{r.x, r.y, r.right(), r.bottom()};
        InvalidateRect(hwnd_, &rc, FALSE);
    }
}

void PreviewWindow::paint() {
    // BeginPaint also marks the area as painted, so it runs even without a buffer; else Windows
    // would keep sending WM_PAINT.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (buffer_)
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, buffer_->dc(), ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
    EndPaint(hwnd_, &ps);
}

// Messages that arrive before WM_NCCREATE find no object stored and get the default handling.
LRESULT CALLBACK PreviewWindow::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<PreviewWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<PreviewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->handle(hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT PreviewWindow::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT:
            paint();
            return 0;
        case WM_DESTROY:
            // Windows destroys the child with its parent: the preview is over.
            hwnd_ = nullptr;
            // hwnd_ is cleared first, so alive() is already false inside the callback.
            if (onGone_) onGone_();
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace zp::win32
