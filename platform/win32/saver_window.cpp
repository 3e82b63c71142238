/*
 * Puts the saver's frames on the screen and passes the window's input to the session. Frames
 * arrive through present for the primary monitor and presentOn for the others; each is copied to a
 * buffer of its own and its damage invalidated, and paint later copies the buffers to the window.
 * Input takes the other way, from proc through handle to pointer, which picks the monitor's cycle
 * and converts the position to its pixels. Both ways depend on origin_, which has to match the
 * window's place on the virtual screen.
 */
#include "platform/win32/saver_window.h"

#include <windowsx.h>

#include "platform/win32/resource_ids.h"
#include "platform/win32/text.h"

namespace zp::win32 {

namespace {

constexpr wchar_t kClassName[] = L"Z_PaltoSaver";

// Shift is 1, Ctrl 2 and Alt 4, so Shift with Alt gives 5. Alt is read from the key state because
// mouse messages carry only Shift and Ctrl.
int16_t shiftState(bool shift, bool ctrl) {
    return static_cast<int16_t>((shift ? 1 : 0) | (ctrl ? 2 : 0) | (GetKeyState(VK_MENU) < 0 ? 4 : 0));
}

int16_t shiftOfMouse(WPARAM wp) { return shiftState(wp & MK_SHIFT, wp & MK_CONTROL); }

// Windows' own flag for the middle button is 16, so the bits are mapped one by one: left and
// middle together give 1 + 4 = 5.
int16_t buttonsOfMouse(WPARAM wp) {
    return static_cast<int16_t>((wp & MK_LBUTTON ? 1 : 0) | (wp & MK_RBUTTON ? 2 : 0) | (wp & MK_MBUTTON ? 4 : 0));
}

void registerClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // A stand-by procedure: messages sent during creation come before the object is tied to the
    // window. The constructor then puts proc in its place.
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kProgramIconGroup));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
}

}  // namespace

SaverWindow::SaverWindow(HINSTANCE instance, Session& session, const std::string& caption, int width, int height,
                         bool topmost)
    : session_(session), buffer_(width, height) {
    registerClass(instance);
    const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // With a 1920 pixel wide monitor to the left of the primary one, vx is -1920 and the primary
    // frame starts at client x 1920.
    origin_ = {-vx, -vy};  // the virtual screen's corner is the window's
    hwnd_ = CreateWindowExW(topmost ? WS_EX_TOPMOST : 0, kClassName, widen(caption).c_str(), WS_POPUP, vx, vy, vw, vh,
                            nullptr, nullptr, instance, nullptr);
    // The object is stored before proc is installed, so proc finds it from its first message on.
    // Showing the window comes after both, so that the first activation and paint reach handle.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SaverWindow::proc));
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    SetFocus(hwnd_);
    UpdateWindow(hwnd_);
}

// The damage is in frame pixels; adding origin_ gives client pixels. No background is erased,
// which would flash black before the new pixels are drawn.
void SaverWindow::present(const Image& frame, std::span<const Rect> damage) {
    buffer_.update(frame, damage);
    for (const Rect& r : damage) {
        RECT rc{r.x + origin_.x, r.y + origin_.y, r.right() + origin_.x, r.bottom() + origin_.y};
        InvalidateRect(hwnd_, &rc, FALSE);
    }
}

void SaverWindow::addMonitor(int id, const Rect& inWindow) {
    // An id already in use gets the new rectangle and a new buffer; the old buffer is freed.
    monitors_[id] = {inWindow, std::make_unique<FrameBuffer>(inWindow.w, inWindow.h)};
    RECT rc{inWindow.x, inWindow.y, inWindow.right(), inWindow.bottom()};
    InvalidateRect(hwnd_, &rc, FALSE);
}

// Its part of the window is black again.
void SaverWindow::removeMonitor(int id) {
    const auto m = monitors_.find(id);
    if (m == monitors_.end()) return;
    // Copied, because erasing the entry ends the life of the rectangle inside it.
    const Rect r = m->second.inWindow;
    monitors_.erase(m);
    RECT rc{r.x, r.y, r.right(), r.bottom()};
    // TRUE has the black class brush erase the area, as paint no longer has a buffer to draw
    // there.
    InvalidateRect(hwnd_, &rc, TRUE);
}

void SaverWindow::presentOn(int id, const Image& frame, std::span<const Rect> damage) {
    const auto m = monitors_.find(id);
    // A frame for a monitor that has been removed is dropped.
    if (m == monitors_.end()) return;
    m->second.buffer->update(frame, damage);
    const Rect at = m->second.inWindow;
    for (const Rect& r : damage) {
        RECT rc{r.x + at.x, r.y + at.y, r.right() + at.x, r.bottom() + at.y};
        InvalidateRect(hwnd_, &rc, FALSE);
    }
}

// Updates only the window's place and origin_. The rectangles in monitors_ are left as they were,
// so if the corner has moved the caller has to add those monitors again with new ones.
void SaverWindow::coverVirtualScreen() {
    const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    origin_ = {-vx, -vy};
    SetWindowPos(hwnd_, nullptr, vx, vy, vw, vh, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

std::optional<std::pair<int, POINT>> SaverWindow::monitorAt(int x, int y) const {
    for (const auto& [id, m] : monitors_)
        if (m.inWindow.contains(x, y)) return std::make_pair(id, POINT{x - m.inWindow.x, y - m.inWindow.y});
    return std::nullopt;
}

// Other monitors are asked first, and whatever lies on none of them goes to the primary cycle.
// With origin_.x at 1920, client x 2000 becomes 80 there, and a point left of the primary monitor
// becomes negative.
void SaverWindow::pointer(bool down, int clientX, int clientY, int16_t button, int16_t shift) {
    if (const auto at = monitorAt(clientX, clientY)) {
        const Session::On on{at->first};
        const float x = static_cast<float>(at->second.x), y = static_cast<float>(at->second.y);
        if (down) session_.mouseDown(on, x, y, button, shift);
        else session_.mouseMove(on, x, y, button, shift);
        return;
    }
    const float x = static_cast<float>(clientX - origin_.x), y = static_cast<float>(clientY - origin_.y);
    if (down) session_.mouseDown(x, y, button, shift);
    else session_.mouseMove(x, y, button, shift);
}

void SaverWindow::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    auto blit = [&](const FrameBuffer& b, int left, int top) {
        RECT frame{left, top, left + b.width(), top + b.height()};
        RECT area;
        // Buffers outside the area to repaint are skipped. The source position is relative to the
        // buffer: a frame at 1920 with an area starting at 2000 is read from column 80.
        if (IntersectRect(&area, &frame, &ps.rcPaint))
            BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, b.dc(), area.left - left,
                   area.top - top, SRCCOPY);
    };
    blit(buffer_, origin_.x, origin_.y);
    // Drawn after the primary frame, so these lie on top wherever the two overlap.
    for (const auto& [id, m] : monitors_) blit(*m.buffer, m.inWindow.x, m.inWindow.y);
    EndPaint(hwnd_, &ps);
}

LRESULT CALLBACK SaverWindow::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<SaverWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->handle(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT SaverWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
    // The macros keep the sign, which matters for wheel positions on monitors left of or above the
    // primary one. For messages without a position the values go unused.
    const int cx = GET_X_LPARAM(lp), cy = GET_Y_LPARAM(lp);
    switch (msg) {
        case WM_PAINT:
            paint();
            return 0;
        case WM_MOUSEMOVE:
            // Windows also reports a resting pointer when the window appears under it; the
            // session sees the same position twice, which is no movement.
            pointer(false, cx, cy, buttonsOfMouse(wp), shiftOfMouse(wp));
            return 0;
        case WM_LBUTTONDOWN:
            pointer(true, cx, cy, 1, shiftOfMouse(wp));
            return 0;
        case WM_RBUTTONDOWN:
            pointer(true, cx, cy, 2, shiftOfMouse(wp));
            return 0;
        case WM_MBUTTONDOWN:
            pointer(true, cx, cy, 4, shiftOfMouse(wp));
            return 0;
        // The side buttons have no bit of their own and are passed as button 0. The high word of
        // wp says which one it was, so only the low word is read for the keys.
        case WM_XBUTTONDOWN:
            pointer(true, cx, cy, 0, shiftOfMouse(GET_KEYSTATE_WPARAM(wp)));
            return TRUE;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            // A turn of the wheel is a press of a button, as on X. The wheel's position comes
            // in screen coordinates, whose origin is the primary monitor's corner.
            pointer(true, cx + origin_.x, cy + origin_.y, 0, shiftOfMouse(GET_KEYSTATE_WPARAM(wp)));
            return 0;
        case WM_DISPLAYCHANGE:
            if (displayChanged) displayChanged();
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // DefWindowProcW is not called, so Alt+F4 does not turn into WM_CLOSE; it reaches the
            // session as a key like the others.
            session_.keyDown(static_cast<int16_t>(wp), shiftState(GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0));
            return 0;
        // Windows uses the low four bits of the command itself, so they are masked off before
        // comparing.
        case WM_SYSCOMMAND:
            // The screen-saver service must not start a second saver over this one.
            if ((wp & 0xFFF0) == SC_SCREENSAVE) return 0;
            break;
        case WM_ACTIVATEAPP:
            // Another program took the foreground, and with it the keys: the saver ends, as
            // when the window system closes it. Only a saver that had the foreground loses it.
            if (wp) active_ = true;
            else if (active_) session_.windowClosing();
            return 0;
        case WM_CLOSE:
            // The window is not destroyed here; the session is told and the message ends.
            session_.windowClosing();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

}  // namespace zp::win32
