// read_message.exe OUTFILE CODE: waits up to 10 s for a message box (a dialog whose text is
// a static control with the id 0xFFFF) and writes, in UTF-8, its text, a line
// "--system--" and the system's own text for the Win32 error CODE in the user's language,
// as the program should have found it.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kMessageTextId = 0xFFFF;

BOOL CALLBACK findBox(HWND hwnd, LPARAM found) {
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    if (std::wcscmp(cls, L"#32770") == 0 && IsWindowVisible(hwnd) && GetDlgItem(hwnd, kMessageTextId)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

std::string utf8(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 3) return 2;
    HWND box = nullptr;
    for (int i = 0; i < 200 && !box; ++i) {
        EnumWindows(findBox, reinterpret_cast<LPARAM>(&box));
        if (!box) Sleep(50);
    }
    if (!box) return 1;
    wchar_t text[4096] = {};
    GetDlgItemTextW(box, kMessageTextId, text, 4096);

    wchar_t* system = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)), GetUserDefaultUILanguage(),
                   reinterpret_cast<wchar_t*>(&system), 0, nullptr);
    std::wstring systemText = system ? system : L"";
    if (system) LocalFree(system);
    while (!systemText.empty() && (systemText.back() == L'\n' || systemText.back() == L'\r')) systemText.pop_back();

    FILE* f = _wfopen(argv[1], L"wb");
    if (!f) return 3;
    const std::string out = utf8(text) + "\n--system--\n" + utf8(systemText);
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return 0;
}
