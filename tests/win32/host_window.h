// What the stand-ins for the desktop's screen-saver settings pages (settings_host.cpp,
// preview_host.cpp) share: their command line, a status file the tests read a line at a
// time, their window, the saver started as their child, and the message loop.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// The status file the tests read; report() appends a line to it.
inline std::wstring statusPath;

inline void report(const std::string& line) {
    FILE* f = _wfopen(statusPath.c_str(), L"ab");
    if (!f) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

// The program's arguments, argv[0] first, or null when fewer than `least` came.
inline wchar_t** arguments(int least) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    return argc < least ? nullptr : argv;
}

inline std::string number(HWND hwnd) { return std::to_string(reinterpret_cast<uintptr_t>(hwnd)); }

// A shown window of a class of its own: `frame` is its outer rectangle on the screen.
inline HWND showWindow(HINSTANCE instance, const wchar_t* className, const wchar_t* title, WNDPROC proc,
                       DWORD style, RECT frame, HBRUSH background) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowW(className, title, style, frame.left, frame.top, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    return hwnd;
}

// Starts "SAVER ARGS" (the saver's path quoted) as the host's child.
inline bool startSaver(const std::wstring& saver, const std::wstring& args, PROCESS_INFORMATION& child) {
    std::wstring command = L"\"" + saver + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    return CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &child);
}

inline bool ended(const PROCESS_INFORMATION& child, DWORD waitMs = 0) {
    return WaitForSingleObject(child.hProcess, waitMs) == WAIT_OBJECT_0;
}

inline int messageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

}  // namespace host
