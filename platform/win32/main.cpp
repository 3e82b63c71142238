// Z_PALTO.SCR: the saver on Windows. The screen-saver service starts it with /s, /c[:N]
// or /p N; see command_line.h.
#include <windows.h>
#include <commctrl.h>

#include "platform/win32/command_line.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_platform.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const std::string commandLine = zp::win32::narrow(GetCommandLineW());
    zp::win32::Win32Platform platform(instance,
                                      zp::win32::parseRequest(zp::win32::argumentText(commandLine)));
    return platform.run();
}
