// preview_host.exe SAVER STATUSFILE: a stand-in for the screen-saver settings page. It opens
// a 320 x 240 window, starts "SAVER /p HWND" to draw its preview there, and reports in
// STATUSFILE, one line each: "window HWND X Y" once shown (X, Y: the client area's corner on
// the screen), "saver-ended" if the saver ends while the window is up, and, when the file
// STATUSFILE.close appears, closes its window and writes "closed MS" with the milliseconds
// the saver then took to end (or "closed still-running").
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::wstring statusPath;
PROCESS_INFORMATION saver{};
bool saverEndedEarly = false;

void report(const std::string& line) {
    FILE* f = _wfopen(statusPath.c_str(), L"ab");
    if (!f) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_TIMER:
            if (!saverEndedEarly && WaitForSingleObject(saver.hProcess, 0) == WAIT_OBJECT_0) {
                saverEndedEarly = true;
                report("saver-ended");
            }
            if (GetFileAttributesW((statusPath + L".close").c_str()) != INVALID_FILE_ATTRIBUTES) {
                KillTimer(hwnd, 1);
                const ULONGLONG start = GetTickCount64();
                DestroyWindow(hwnd);
                const bool ended = WaitForSingleObject(saver.hProcess, 10000) == WAIT_OBJECT_0;
                report(ended ? "closed " + std::to_string(GetTickCount64() - start) : "closed still-running");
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
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 3) return 2;
    statusPath = argv[2];

    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"PreviewHost";
    RegisterClassW(&wc);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    RECT rc{0, 0, 320, 240};
    AdjustWindowRect(&rc, style, FALSE);
    HWND hwnd = CreateWindowW(L"PreviewHost", L"Preview host", style, 40, 40, rc.right - rc.left,
                              rc.bottom - rc.top, nullptr, nullptr, instance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);

    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\" /p " +
                           std::to_wstring(reinterpret_cast<uintptr_t>(hwnd));
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &saver))
        return 3;
    POINT corner{0, 0};
    ClientToScreen(hwnd, &corner);
    report("window " + std::to_string(reinterpret_cast<uintptr_t>(hwnd)) + " " + std::to_string(corner.x) + " " +
           std::to_string(corner.y));
    SetTimer(hwnd, 1, 100, nullptr);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
