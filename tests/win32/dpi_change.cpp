// dpi_change.exe TITLE DPI OUTFILE: tells the window titled TITLE that it moved to a monitor
// of DPI dots per inch (WM_DPICHANGED, suggesting a rectangle of its own at the window's
// place), then writes its geometry in OUTFILE, a line each, before and after:
// "before|after window LEFT TOP RIGHT BOTTOM", "before|after control ID X Y W H" for each
// child in client coordinates, "suggested LEFT TOP RIGHT BOTTOM".
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

FILE* out = nullptr;

void writeGeometry(HWND window, const char* when) {
    RECT r{};
    GetWindowRect(window, &r);
    std::fprintf(out, "%s window %ld %ld %ld %ld\n", when, r.left, r.top, r.right, r.bottom);
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT cr{};
        GetWindowRect(c, &cr);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&cr), 2);
        std::fprintf(out, "%s control %d %ld %ld %ld %ld\n", when, GetDlgCtrlID(c), cr.left, cr.top,
                     cr.right - cr.left, cr.bottom - cr.top);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 4) return 2;
    HWND window = FindWindowW(nullptr, argv[1]);
    if (!window) return 1;
    const int dpi = _wtoi(argv[2]);
    out = _wfopen(argv[3], L"wb");
    if (!out) return 3;
    writeGeometry(window, "before");
    RECT now{};
    GetWindowRect(window, &now);
    // Somewhere the dialog would not go by itself: a little off its place, and larger.
    RECT suggested{now.left + 7, now.top + 5, now.left + 7 + (now.right - now.left) * dpi / 96 + 3,
                   now.top + 5 + (now.bottom - now.top) * dpi / 96 + 2};
    std::fprintf(out, "suggested %ld %ld %ld %ld\n", suggested.left, suggested.top, suggested.right,
                 suggested.bottom);
    // The system passes the rectangle in the window's own process; so must a message from
    // another process, which the system does not copy for this one.
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
    void* there = process ? VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE) : nullptr;
    if (!there || !WriteProcessMemory(process, there, &suggested, sizeof(suggested), nullptr)) return 4;
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(there));
    VirtualFreeEx(process, there, 0, MEM_RELEASE);
    CloseHandle(process);
    writeGeometry(window, "after");
    std::fclose(out);
    return 0;
}
