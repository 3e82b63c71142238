// close_saver.exe: asks the running saver's window to close, as the window system does
// (WM_CLOSE); exits with 1 if there is no saver window.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    HWND saver = FindWindowW(L"Z_PaltoSaver", nullptr);
    if (!saver) return 1;
    PostMessageW(saver, WM_CLOSE, 0, 0);
    return 0;
}
