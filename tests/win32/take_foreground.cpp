// take_foreground.exe: opens a window and makes it the foreground window, as a program
// that pops up over the saver does; exits with 0 once it has the foreground (1 if it never
// gets it within 5 s), leaving the window up for half a second more.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = L"TakeForeground";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowW(L"TakeForeground", L"Take the foreground", WS_OVERLAPPEDWINDOW, 50, 50, 200, 100,
                              nullptr, nullptr, instance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    int status = 1;
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < 5000) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (GetForegroundWindow() == hwnd) {
            status = 0;
            break;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    const ULONGLONG shown = GetTickCount64();
    while (GetTickCount64() - shown < 500) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return status;
}
