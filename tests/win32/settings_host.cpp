// settings_host.exe SAVER STATUSFILE ARGS: a stand-in for the desktop's screen-saver
// settings. It opens a window, takes the foreground, starts "SAVER ARGS" (each "#" in ARGS
// replaced by its window's handle in decimal) and reports in STATUSFILE, one line each:
// "window HWND" once shown, "enabled 0" or "enabled 1" whenever its window's enabled state
// changes, and "saver-ended STATUS ENABLED" when the saver ends, after which it quits.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::wstring statusPath;
PROCESS_INFORMATION saver{};
int lastEnabled = -1;

void report(const std::string& line) {
    FILE* f = _wfopen(statusPath.c_str(), L"ab");
    if (!f) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_TIMER) return DefWindowProcW(hwnd, msg, wp, lp);
    const int enabled = IsWindowEnabled(hwnd) ? 1 : 0;
    if (enabled != lastEnabled) report("enabled " + std::to_string(lastEnabled = enabled));
    if (WaitForSingleObject(saver.hProcess, 0) == WAIT_OBJECT_0) {
        DWORD status = 0;
        GetExitCodeProcess(saver.hProcess, &status);
        KillTimer(hwnd, 1);
        report("saver-ended " + std::to_string(status) + " " + std::to_string(IsWindowEnabled(hwnd) ? 1 : 0));
        PostQuitMessage(0);
    }
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 4) return 2;
    statusPath = argv[2];

    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = L"SettingsHost";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowW(L"SettingsHost", L"Settings host", WS_OVERLAPPEDWINDOW, 20, 20, 300, 200, nullptr,
                              nullptr, instance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    SetForegroundWindow(hwnd);

    std::wstring args = argv[3];
    const std::wstring handle = std::to_wstring(reinterpret_cast<uintptr_t>(hwnd));
    for (size_t at; (at = args.find(L'#')) != std::wstring::npos;) args.replace(at, 1, handle);
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &saver))
        return 3;
    report("window " + std::to_string(reinterpret_cast<uintptr_t>(hwnd)));
    SetTimer(hwnd, 1, 50, nullptr);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
