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

// The DPI functions of Windows 10, looked up so the program still starts on older systems,
// which have one DPI for every monitor.
template <class F>
F systemFunction(const wchar_t* dll, const char* name) {
    HMODULE module = GetModuleHandleW(dll);
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The DPI of the monitor the window is on.
double dpiOf(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = systemFunction<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    const UINT dpi = getDpiForWindow ? getDpiForWindow(window) : 0;
    return dpi > 0 ? dpi : systemDpi();
}

RECT frameForClient(RECT client, DWORD style, DWORD exStyle, double dpi) {
    using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = systemFunction<AdjustForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (!adjustForDpi || !adjustForDpi(&client, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&client, style, FALSE, exStyle);
    return client;
}

// The dialog manager would scale the controls and the font of a dialog on its own when it
// moves to a monitor of another DPI; this dialog lays itself out from twips instead.
void keepDialogManagerFromScaling(HWND dialog) {
    using SetBehaviorFn = BOOL(WINAPI*)(HWND, int, int);
    constexpr int kDisableAll = 1;  // DDC_DISABLE_ALL
    static const auto setBehavior = systemFunction<SetBehaviorFn>(L"user32.dll", "SetDialogDpiChangeBehavior");
    if (setBehavior) setBehavior(dialog, kDisableAll, kDisableAll);
}

DWORD styleOf(const ControlDescription& c, bool firstOfGroup) {
    DWORD style = WS_CHILD | WS_VISIBLE | (c.enabled ? 0 : WS_DISABLED);
    switch (c.kind) {
        case ControlKind::PushButton:
            return style | BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP | WS_GROUP;
        case ControlKind::Frame:
            return style | BS_GROUPBOX | WS_GROUP;
        case ControlKind::OptionButton:
            // Not an automatic radio button: selecting is the session's. Only the selected
            // option is a tab stop (setChecked), so Tab enters the group at the choice.
            return style | BS_RADIOBUTTON | BS_NOTIFY | (firstOfGroup ? WS_GROUP : 0);
        case ControlKind::CheckBox:
            // Not automatic either: the session turns the check over.
            return style | BS_CHECKBOX | BS_NOTIFY | WS_TABSTOP | WS_GROUP;
        case ControlKind::ReadOnlyText:
            return style | ES_READONLY | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP;
    }
    return style;
}

const wchar_t* classOf(const ControlDescription& c) { return c.kind == ControlKind::ReadOnlyText ? L"EDIT" : L"BUTTON"; }

bool isArrowKey(WPARAM vk) { return vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT; }

}  // namespace

DialogWindow::DialogWindow(HINSTANCE instance, Session& session, const DialogDescription& description, HWND owner)
    : session_(session), description_(description) {
    EmptyTemplate tmpl{};
    tmpl.header.style = kDialogStyle;
    hwnd_ = CreateDialogIndirectParamW(instance, &tmpl.header, owner, &DialogWindow::proc,
                                       reinterpret_cast<LPARAM>(this));
    if (!hwnd_) return;
    keepDialogManagerFromScaling(hwnd_);

    SetWindowTextW(hwnd_, widen(description.title).c_str());
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(kProgramIconGroup));
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    createControls(instance);

    // At its designed place, in the pixels of the monitor it is created on; moved to one of
    // another DPI, it lays itself out again (WM_DPICHANGED).
    const double dpi = dpiOf(hwnd_);
    layOut(dpi);
    auto px = [dpi](int twips) { return twipsToPixels(twips, dpi); };
    const RECT frame = frameForClient({px(description.clientLeft), px(description.clientTop),
                                       px(description.clientLeft + description.clientWidth),
                                       px(description.clientTop + description.clientHeight)},
                                      kDialogStyle, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)), dpi);
    SetWindowPos(hwnd_, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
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

void DialogWindow::createControls(HINSTANCE instance) {
    // Made in focus order, so the dialog manager's Tab order is the description's.
    std::vector<const ControlDescription*> order;
    for (const auto& c : description_.controls) order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->tabIndex < b->tabIndex; });

    controls_.assign(description_.controls.size(), nullptr);
    std::vector<int> groupsStarted;
    for (const ControlDescription* c : order) {
        bool first = false;
        if (c->kind == ControlKind::OptionButton &&
            std::find(groupsStarted.begin(), groupsStarted.end(), c->container) == groupsStarted.end()) {
            groupsStarted.push_back(c->container);
            first = true;
        }
        controls_[c->id] = CreateWindowExW(0, classOf(*c), widen(c->caption).c_str(), styleOf(*c, first), 0, 0, 0, 0,
                                           hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdBase + c->id)),
                                           instance, nullptr);
    }
}

// The controls at their twips and the font at its points, in the pixels of `dpi`.
void DialogWindow::layOut(double dpi) {
    const FontDescription& f = description_.font;
    HFONT font = CreateFontW(-static_cast<int>(std::lround(f.points * dpi / 72.0)), 0, 0, 0, f.weight, FALSE, FALSE,
                             FALSE, static_cast<BYTE>(f.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, widen(f.face).c_str());
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const auto px = [dpi](int twips) { return twipsToPixels(twips, dpi); };
    for (const ControlDescription& c : description_.controls) {
        HWND w = controls_[c.id];
        if (!w) continue;
        int x = c.left, y = c.top;
        if (c.container >= 0) {
            const ControlDescription& frame = description_.controls[c.container];
            x += frame.left;
            y += frame.top;
        }
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        MoveWindow(w, px(x), px(y), px(x + c.width) - px(x), px(y + c.height) - px(y), TRUE);
    }
    if (font_) DeleteObject(font_);
    font_ = font;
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

void DialogWindow::setText(int id, const std::string& text) {
    if (id < 0 || id >= static_cast<int>(controls_.size()) || !controls_[id]) return;
    HWND w = controls_[id];
    quiet_ = true;
    SetWindowTextW(w, widen(text).c_str());
    if (description_.controls[id].kind == ControlKind::ReadOnlyText) {
        // A long path shows its end, the folder's own name.
        const LPARAM end = GetWindowTextLengthW(w);
        SendMessageW(w, EM_SETSEL, static_cast<WPARAM>(end), end);
        SendMessageW(w, EM_SCROLLCARET, 0, 0);
    }
    quiet_ = false;
}

void DialogWindow::setEnabled(int id, bool enabled) {
    if (id < 0 || id >= static_cast<int>(controls_.size()) || !controls_[id]) return;
    quiet_ = true;
    EnableWindow(controls_[id], enabled ? TRUE : FALSE);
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
    // In a line of text the arrows move its cursor.
    const int at = idOf(msg.hwnd);
    const bool inText = at >= 0 && description_.controls[at].kind == ControlKind::ReadOnlyText;
    if (mine && inText && (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && isArrowKey(msg.wParam))
        return IsDialogMessageW(hwnd_, &msg);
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
            // An edit's notifications have codes of their own.
            if (description_.controls[id].kind == ControlKind::ReadOnlyText) {
                if (HIWORD(wp) == EN_SETFOCUS) session_.dialogFocused(id);
                return TRUE;
            }
            if (HIWORD(wp) == BN_CLICKED) session_.dialogClicked(id);
            else if (HIWORD(wp) == BN_SETFOCUS) session_.dialogFocused(id);
            return TRUE;
        }
        case WM_DPICHANGED: {
            // Moved to a monitor of another DPI: the same twips in its pixels, in the
            // rectangle the system suggests.
            layOut(HIWORD(wp));
            const RECT* suggested = reinterpret_cast<const RECT*>(lp);
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            InvalidateRect(hwnd_, nullptr, TRUE);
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
