// preview_host.exe SAVER STATUSFILE: a stand-in for the screen-saver settings page. It opens
// a 320 x 240 window, starts "SAVER /p HWND" to draw its preview there, and reports in
// STATUSFILE, one line each: "window HWND X Y" once shown (X, Y: the client area's corner on
// the screen), "saver-ended" if the saver ends while the window is up, and, when the file
// STATUSFILE.close appears, closes its window and writes "closed MS" with the milliseconds
// the saver then took to end (or "closed still-running").
#include "host_window.h"

namespace {

PROCESS_INFORMATION saver{};
bool saverEndedEarly = false;

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_TIMER:
            if (!saverEndedEarly && host::ended(saver)) {
                saverEndedEarly = true;
                host::report("saver-ended");
            }
            if (GetFileAttributesW((host::statusPath + L".close").c_str()) != INVALID_FILE_ATTRIBUTES) {
                KillTimer(hwnd, 1);
                const ULONGLONG start = GetTickCount64();
                DestroyWindow(hwnd);
                const bool ended = host::ended(saver, 10000);
                host::report(ended ? "closed " + std::to_string(GetTickCount64() - start) : "closed still-running");
                PostQuitMessage(0);
            }
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the preview covers the client area
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    wchar_t** argv = host::arguments(3);
    if (!argv) return 2;
    host::statusPath = argv[2];

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    RECT frame{0, 0, 320, 240};
    AdjustWindowRect(&frame, style, FALSE);
    OffsetRect(&frame, 40 - frame.left, 40 - frame.top);
    HWND hwnd = host::showWindow(instance, L"PreviewHost", L"Preview host", proc, style, frame, nullptr);

    if (!host::startSaver(argv[1], L"/p " + std::to_wstring(reinterpret_cast<uintptr_t>(hwnd)), saver)) return 3;
    POINT corner{0, 0};
    ClientToScreen(hwnd, &corner);
    host::report("window " + host::number(hwnd) + " " + std::to_string(corner.x) + " " + std::to_string(corner.y));
    SetTimer(hwnd, 1, 100, nullptr);
    return host::messageLoop();
}
