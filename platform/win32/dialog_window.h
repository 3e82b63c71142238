#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "ui/dialog_description.h"
#include "ui/session.h"

namespace zp::win32 {

// The settings dialog as a real, modeless Win32 dialog, built from its description: the
// controls are made in focus order, so the dialog manager's Tab order is the description's,
// and laid out from their twips at the DPI of the dialog's monitor, again whenever it moves
// to a monitor of another DPI. Focus changes and clicks go to
// the session, which selects options; the dialog itself selects nothing.
class DialogWindow {
public:
    DialogWindow(HINSTANCE instance, Session& session, const DialogDescription& description, HWND owner);
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;
    ~DialogWindow();

    void setFocus(int id);
    void setChecked(int id, bool checked);
    void setText(int id, const std::string& text);
    void setEnabled(int id, bool enabled);
    // The dialog's keys (Tab, arrows, Enter, Space, Esc) go to the session, the rest to the
    // dialog manager; true when msg was taken.
    bool translate(MSG& msg);
    HWND hwnd() const { return hwnd_; }

private:
    static INT_PTR CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    INT_PTR handle(UINT msg, WPARAM wp, LPARAM lp);
    void createControls(HINSTANCE instance);
    void layOut(double dpi);
    INT_PTR colors(HDC dc, HWND control);
    HBRUSH brush(COLORREF color);
    int idOf(HWND control) const;

    Session& session_;
    const DialogDescription& description_;
    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;
    std::vector<HWND> controls_;  // by description id
    std::map<COLORREF, HBRUSH> brushes_;
    bool quiet_ = true;  // notifications caused by our own changes are not the user's
};

}  // namespace zp::win32
