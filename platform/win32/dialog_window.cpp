#include "platform/win32/dialog_window.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/win32/resource_ids.h"
#include "platform/win32/text.h"

namespace zp::win32 {

namespace {

// Native ids stay clear of IDOK and IDCANCEL, which the dialog manager sends for Enter
// and Esc.
constexpr int kIdBase = 100;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// A dialog template with no controls, no menu, no class and no title: the controls are made
// in pixels afterwards, since dialog units follow the font rather than the description.
struct alignas(4) EmptyTemplate {
    DLGTEMPLATE header;
    WORD menu = 0, windowClass = 0, title = 0;
};

COLORREF resolve(uint32_t color) {
    if (color == kSysWindowText) return GetSysColor(COLOR_WINDOWTEXT);
    if (color == kSysWindowBackground) return GetSysColor(COLOR_WINDOW);
    return color & 0xFFFFFF;  // 0xBBGGRR is a COLORREF already
}

double systemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

DWORD styleOf(const ControlDescription& c, bool firstOfGroup) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    switch (c.kind) {
        case ControlKind::PushButton:
            return style | BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP | WS_GROUP;
        case ControlKind::Frame:
            return style | BS_GROUPBOX | WS_GROUP;
        case ControlKind::OptionButton:
            // Not an automatic radio button: selecting is the session's. Only the selected
            // option is a tab stop (setChecked), so Tab enters the group at the choice.
            return style | BS_RADIOBUTTON | BS_NOTIFY | (firstOfGroup ? WS_GROUP : 0);
    }
    return style;
}

}  // namespace

DialogWindow::DialogWindow(HINSTANCE instance, Session& session, const DialogDescription& description, HWND owner)
    : session_(session), description_(description) {
    EmptyTemplate tmpl{};
    tmpl.header.style = kDialogStyle;
    hwnd_ = CreateDialogIndirectParamW(instance, &tmpl.header, owner, &DialogWindow::proc,
                                       reinterpret_cast<LPARAM>(this));
    if (!hwnd_) return;

    const double dpi = systemDpi();
    auto px = [dpi](int twips) { return twipsToPixels(twips, dpi); };
    RECT rc{px(description.clientLeft), px(description.clientTop), px(description.clientLeft + description.clientWidth),
            px(description.clientTop + description.clientHeight)};
    AdjustWindowRectEx(&rc, kDialogStyle, FALSE, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)));
    SetWindowPos(hwnd_, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextW(hwnd_, widen(description.title).c_str());
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(kProgramIconGroup));
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));

    createControls(instance, dpi);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    UpdateWindow(hwnd_);
    quiet_ = false;
}

DialogWindow::~DialogWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
    if (font_) DeleteObject(font_);
    for (auto& [color, b] : brushes_) DeleteObject(b);
}

void DialogWindow::createControls(HINSTANCE instance, double dpi) {
    const FontDescription& f = description_.font;
    font_ = CreateFontW(-static_cast<int>(std::lround(f.points * dpi / 72.0)), 0, 0, 0, f.weight, FALSE, FALSE, FALSE,
                        static_cast<BYTE>(f.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, widen(f.face).c_str());
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

    // Made in focus order, so the dialog manager's Tab order is the description's.
    std::vector<const ControlDescription*> order;
    for (const auto& c : description_.controls) order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->tabIndex < b->tabIndex; });

    controls_.assign(description_.controls.size(), nullptr);
    std::vector<int> groupsStarted;
    for (const ControlDescription* c : order) {
        int x = c->left, y = c->top;
        if (c->container >= 0) {
            const ControlDescription& frame = description_.controls[c->container];
            x += frame.left;
            y += frame.top;
        }
        bool first = false;
        if (c->kind == ControlKind::OptionButton &&
            std::find(groupsStarted.begin(), groupsStarted.end(), c->container) == groupsStarted.end()) {
            groupsStarted.push_back(c->container);
            first = true;
        }
        const auto px = [dpi](int twips) { return twipsToPixels(twips, dpi); };
        HWND w = CreateWindowExW(0, L"BUTTON", widen(c->caption).c_str(), styleOf(*c, first), px(x), px(y),
                                 px(x + c->width) - px(x), px(y + c->height) - px(y), hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdBase + c->id)), instance, nullptr);
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        controls_[c->id] = w;
    }
}

void DialogWindow::setFocus(int id) {
    if (id < 0 || id >= static_cast<int>(controls_.size()) || !controls_[id]) return;
    quiet_ = true;
    SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(controls_[id]), TRUE);
    quiet_ = false;
}

void DialogWindow::setChecked(int id, bool checked) {
    if (id < 0 || id >= static_cast<int>(controls_.size()) || !controls_[id]) return;
    HWND w = controls_[id];
    quiet_ = true;
    SendMessageW(w, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (description_.controls[id].kind == ControlKind::OptionButton) {
        LONG style = GetWindowLongW(w, GWL_STYLE);
        style = checked ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        SetWindowLongW(w, GWL_STYLE, style);
    }
    quiet_ = false;
}

namespace {
// The dialog's keys among the virtual keys; a held Enter, Space or Esc clicks once.
std::optional<DialogKey> dialogKeyOf(WPARAM vk, LPARAM flags) {
    const bool once = (flags & (1 << 30)) == 0;  // the key was up before this message
    switch (vk) {
        case VK_TAB: return GetKeyState(VK_SHIFT) < 0 ? DialogKey::BackTab : DialogKey::Tab;
        case VK_UP: return DialogKey::Up;
        case VK_DOWN: return DialogKey::Down;
        case VK_LEFT: return DialogKey::Left;
        case VK_RIGHT: return DialogKey::Right;
        case VK_RETURN: if (once) return DialogKey::Enter; break;
        case VK_SPACE: if (once) return DialogKey::Space; break;
        case VK_ESCAPE: if (once) return DialogKey::Escape; break;
        default: break;
    }
    return std::nullopt;
}

bool isDialogKey(WPARAM vk) {
    switch (vk) {
        case VK_TAB: case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT: case VK_RETURN: case VK_SPACE:
        case VK_ESCAPE:
            return true;
        default:
            return false;
    }
}
}  // namespace

bool DialogWindow::translate(MSG& msg) {
    if (!hwnd_) return false;
    // The dialog's keys go to the session, which says what they do; the dialog manager and
    // the buttons, which would move the focus or click by their own rules, never see them.
    const bool mine = msg.hwnd == hwnd_ || IsChild(hwnd_, msg.hwnd);
    if (mine && (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && isDialogKey(msg.wParam)) {
        if (msg.message == WM_KEYDOWN)
            if (const auto key = dialogKeyOf(msg.wParam, msg.lParam)) session_.dialogKey(*key);
        return true;
    }
    if (mine && msg.message == WM_CHAR && (msg.wParam == '\t' || msg.wParam == '\r' || msg.wParam == ' ' ||
                                          msg.wParam == 0x1B))
        return true;
    return IsDialogMessageW(hwnd_, &msg);
}

int DialogWindow::idOf(HWND control) const {
    const auto it = std::find(controls_.begin(), controls_.end(), control);
    return it == controls_.end() ? -1 : static_cast<int>(it - controls_.begin());
}

HBRUSH DialogWindow::brush(COLORREF color) {
    auto& b = brushes_[color];
    if (!b) b = CreateSolidBrush(color);
    return b;
}

INT_PTR DialogWindow::colors(HDC dc, HWND control) {
    const int id = idOf(control);
    if (id < 0) return FALSE;
    const ControlDescription& c = description_.controls[id];
    const COLORREF back = resolve(c.backColor);
    SetTextColor(dc, resolve(c.textColor));
    SetBkColor(dc, back);
    return reinterpret_cast<INT_PTR>(brush(back));
}

INT_PTR CALLBACK DialogWindow::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lp);
        reinterpret_cast<DialogWindow*>(lp)->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    return self ? self->handle(msg, wp, lp) : FALSE;
}

INT_PTR DialogWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG:
            return FALSE;  // the opening action gives the focus
        case WM_COMMAND: {
            // Enter and Esc arrive as IDOK and IDCANCEL with no control: neither button is
            // the default or the cancel button, so they click nothing.
            const int id = idOf(reinterpret_cast<HWND>(lp));
            if (id < 0 || quiet_) return TRUE;
            if (HIWORD(wp) == BN_CLICKED) session_.dialogClicked(id);
            else if (HIWORD(wp) == BN_SETFOCUS) session_.dialogFocused(id);
            return TRUE;
        }
        case WM_CLOSE:
            session_.dialogClosing();
            return TRUE;
        case WM_CTLCOLORDLG:
            return reinterpret_cast<INT_PTR>(brush(resolve(description_.backColor)));
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            return colors(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
        default:
            return FALSE;
    }
}

}  // namespace zp::win32
