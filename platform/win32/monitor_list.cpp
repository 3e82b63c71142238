/*
 * Takes a snapshot of the attached monitors: listMonitors passes its local vector through
 * EnumDisplayMonitors to addMonitor, which appends one entry per monitor, with the DPI from dpiOf,
 * before that call returns.
 */
#include "platform/win32/monitor_list.h"

#include <windows.h>

#include "platform/win32/text.h"

namespace zp::win32 {

namespace {

// GetDpiForMonitor (shcore.dll, Windows 8.1 on), looked up so older systems still start.
int dpiOf(HMONITOR monitor) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    // Looked up once, at the first call. The library is not freed again, because the pointer kept
    // here leads into it.
    static const auto getDpi = [] {
        HMODULE shcore = LoadLibraryW(L"shcore.dll");
        return shcore ? reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    UINT x = 0, y = 0;
    if (getDpi && getDpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y) == S_OK && x > 0) return static_cast<int>(x);
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    // TRUE keeps the enumeration going; FALSE would drop the monitors still to come.
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    const RECT& r = info.rcMonitor;
    // Edges become a size: left 1920 and right 4480 give a width of 2560.
    reinterpret_cast<std::vector<MonitorInfo>*>(list)->push_back(
        {narrow(info.szDevice), {r.left, r.top, r.right - r.left, r.bottom - r.top}, dpiOf(monitor),
         (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}

}  // namespace

std::vector<MonitorInfo> listMonitors() {
    std::vector<MonitorInfo> monitors;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

}  // namespace zp::win32
