// settings_host.exe SAVER STATUSFILE ARGS: a stand-in for the desktop's screen-saver
// settings. It opens a window, takes the foreground, starts "SAVER ARGS" (each "#" in ARGS
// replaced by its window's handle in decimal) and reports in STATUSFILE, one line each:
// "window HWND" once shown, "enabled 0" or "enabled 1" whenever its window's enabled state
// changes, and "saver-ended STATUS ENABLED" when the saver ends, after which it quits.
#include "host_window.h"

namespace {

PROCESS_INFORMATION saver{};
int lastEnabled = -1;

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_TIMER) return DefWindowProcW(hwnd, msg, wp, lp);
    const int enabled = IsWindowEnabled(hwnd) ? 1 : 0;
    if (enabled != lastEnabled) host::report("enabled " + std::to_string(lastEnabled = enabled));
    if (host::ended(saver)) {
        DWORD status = 0;
        GetExitCodeProcess(saver.hProcess, &status);
        KillTimer(hwnd, 1);
        host::report("saver-ended " + std::to_string(status) + " " + std::to_string(IsWindowEnabled(hwnd) ? 1 : 0));
        PostQuitMessage(0);
    }
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    wchar_t** argv = host::arguments(4);
    if (!argv) return 2;
    host::statusPath = argv[2];

    HWND hwnd = host::showWindow(instance, L"SettingsHost", L"Settings host", proc, WS_OVERLAPPEDWINDOW,
                                 RECT{20, 20, 320, 220}, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    SetForegroundWindow(hwnd);

    std::wstring args = argv[3];
    const std::wstring handle = std::to_wstring(reinterpret_cast<uintptr_t>(hwnd));
    for (size_t at; (at = args.find(L'#')) != std::wstring::npos;) args.replace(at, 1, handle);
    if (!host::startSaver(argv[1], args, saver)) return 3;
    host::report("window " + host::number(hwnd));
    SetTimer(hwnd, 1, 50, nullptr);
    return host::messageLoop();
}
