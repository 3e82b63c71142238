// Z_PALTO.SCR: the saver on Windows. The screen-saver service starts it with /s, /c[:N]
// or /p N, the shell's Configure verb with nothing; see command_line.h.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "platform/win32/command_line.h"
#include "platform/win32/module_path.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_platform.h"
#include "program/program_events.h"

namespace {

// One of GetLongPathNameW and GetShortPathNameW; empty when it fails.
std::wstring pathForm(DWORD (WINAPI *form)(LPCWSTR, LPWSTR, DWORD), const std::wstring& path) {
    const DWORD n = form(path.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::wstring out(n, L'\0');
    const DWORD written = form(path.c_str(), out.data(), n);
    if (written == 0 || written >= n) return {};
    out.resize(written);
    return out;
}

// The forms a caller may have written the program's path in: as it was started, long and 8.3.
std::vector<std::string> selfPaths() {
    const std::wstring path = zp::win32::modulePath();
    std::vector<std::string> forms{zp::win32::narrow(path)};
    for (const std::wstring& form : {pathForm(GetLongPathNameW, path), pathForm(GetShortPathNameW, path)})
        if (!form.empty() && form != path) forms.push_back(zp::win32::narrow(form));
    return forms;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const std::string commandLine = zp::win32::narrow(GetCommandLineW());
    const zp::win32::Request request = zp::win32::parseRequest(zp::win32::argumentText(commandLine, selfPaths()));
    if (request.mode == zp::win32::Request::Mode::Refused) return zp::win32::kRefusedRequestStatus;
    zp::win32::Win32Platform platform(instance, request);
    return platform.run(zp::ProgramEvents());
}
