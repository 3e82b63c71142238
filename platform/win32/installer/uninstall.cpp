// Uninstall.exe [/S] [/REMOVESETTINGS]: removes the copy of the saver it lies beside, and
// only that copy's record, and returns when all is done (exit status 0; 1 cancelled; 3 a
// running copy would not end, and nothing was changed). The user's settings go with the
// last of the user's copies, or when /REMOVESETTINGS asks. A screen-saver setting that
// still names this copy goes back to what it was before setup changed it.
//
// A program of its own rather than the setup program's uninstaller: that one copies itself
// away and returns at once, so a script could not wait for it. A running program may be
// moved though not deleted: this one moves itself to the temporary directory last.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "platform/win32/module_path.h"

namespace {

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Z_Palto";
constexpr wchar_t kStateKey[] = L"Software\\Z_Palto";
constexpr wchar_t kCopiesKey[] = L"Software\\Z_Palto\\Copies";
constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kEndRequestName[] = L"Local\\Z_Palto.end";
constexpr wchar_t kDialogTitle[] = L"MIRAVEX ﾎﾟﾙｶﾞ  設定";
constexpr wchar_t kTitle[] = L"MIRAVEX ﾎﾟﾙｶﾞ";
constexpr int kCancelled = 1, kBusy = 3;
constexpr const wchar_t* kFiles[] = {L"Z_Palto0.dat", L"Z_Palto1.dat", L"Z_Palto2.dat", L"Z_Palto3.dat",
                                     L"Z_Palto4.dat", L"Z_Palto5.dat", L"Z_Palto6.dat", L"Z_PaltoM.dat",
                                     L"Z_Palto.ini",  L"LICENSE.txt"};

bool japanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }

bool same(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring readString(HKEY root, const wchar_t* key, const wchar_t* name) {
    wchar_t value[MAX_PATH * 2] = {};
    DWORD size = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return {};
    return value;
}

void writeString(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& value) {
    RegSetKeyValueW(root, key, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool writable(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(f);
    return true;
}

// Asks every running copy to end (the saver windows and the dialog as the window system
// closes them; every copy, a preview too, on the event it watches) and waits up to five
// seconds for the saver's file to be free.
bool endRunningCopies(const std::wstring& scr) {
    HANDLE request = CreateEventW(nullptr, TRUE, FALSE, kEndRequestName);
    if (request) SetEvent(request);
    bool free = false;
    for (int i = 0; i < 25 && !free; ++i) {
        HWND saver = FindWindowW(L"Z_PaltoSaver", nullptr);
        HWND dialog = FindWindowW(L"#32770", kDialogTitle);
        for (HWND w : {saver, dialog})
            if (w) PostMessageW(w, WM_CLOSE, 0, 0);
        free = !saver && !dialog && writable(scr);
        if (!free) Sleep(200);
    }
    if (request) {
        ResetEvent(request);
        CloseHandle(request);
    }
    return free;
}

std::vector<std::wstring> copies() {
    std::vector<std::wstring> out;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kCopiesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
    for (DWORD i = 0;; ++i) {
        wchar_t name[MAX_PATH * 2] = {};
        DWORD length = MAX_PATH * 2 - 1;
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        out.emplace_back(name);
    }
    RegCloseKey(key);
    return out;
}

// The system lists another of the user's copies once this one's record goes.
void recordCopy(const std::wstring& dir) {
    writeString(HKEY_CURRENT_USER, kUninstallKey, L"DisplayVersion", readString(HKEY_CURRENT_USER, kCopiesKey, dir.c_str()));
    writeString(HKEY_CURRENT_USER, kUninstallKey, L"DisplayIcon", dir + L"\\Z_PALTO.SCR");
    writeString(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation", dir);
    writeString(HKEY_CURRENT_USER, kUninstallKey, L"UninstallString", L"\"" + dir + L"\\Uninstall.exe\"");
    writeString(HKEY_CURRENT_USER, kUninstallKey, L"QuietUninstallString", L"\"" + dir + L"\\Uninstall.exe\" /S");
}

void deleteKeyIfEmpty(const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD subkeys = 1, values = 1;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    if (subkeys == 0 && values == 0) RegDeleteKeyW(HKEY_CURRENT_USER, name);
}

void restoreScreenSaver(const std::wstring& scrShort) {
    const std::wstring current = readString(HKEY_CURRENT_USER, kDesktopKey, L"SCRNSAVE.EXE");
    if (current.empty() || scrShort.empty() || !same(current, scrShort)) return;
    const std::wstring previous = readString(HKEY_CURRENT_USER, kStateKey, L"PreviousScreenSaver");
    if (previous.empty()) RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"SCRNSAVE.EXE");
    else writeString(HKEY_CURRENT_USER, kDesktopKey, L"SCRNSAVE.EXE", previous);
    if (readString(HKEY_CURRENT_USER, kStateKey, L"PreviousScreenSaveActive") == L"0")
        SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kStateKey, L"PreviousScreenSaver");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kStateKey, L"PreviousScreenSaveActive");
}

void say(bool silent, const wchar_t* japaneseText, const wchar_t* englishText, UINT icon) {
    if (!silent) MessageBoxW(nullptr, japanese() ? japaneseText : englishText, kTitle, MB_OK | icon);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool silent = false, removeSettings = false;
    for (int i = 1; i < argc; ++i) {
        if (same(argv[i], L"/S")) silent = true;
        if (same(argv[i], L"/REMOVESETTINGS")) removeSettings = true;
    }
    const std::wstring self = zp::win32::modulePath();
    const std::wstring dir = self.substr(0, self.find_last_of(L'\\'));
    const std::wstring scr = dir + L"\\Z_PALTO.SCR";

    if (!silent) {
        const std::wstring question = japanese() ? L"MIRAVEX ﾎﾟﾙｶﾞ を " + dir + L" から削除しますか?"
                                                 : L"Remove MIRAVEX ﾎﾟﾙｶﾞ from " + dir + L"?";
        if (MessageBoxW(nullptr, question.c_str(), kTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) return kCancelled;
    }
    const wchar_t* busyJapanese = L"MIRAVEX ﾎﾟﾙｶﾞ が実行中のため削除できません。スクリーン セーバーの設定画面を閉じてから、"
                                  L"もう一度お試しください。何も変更していません。";
    const wchar_t* busyEnglish = L"MIRAVEX ﾎﾟﾙｶﾞ is running (the screen-saver settings may be showing its preview), so "
                                 L"it cannot be removed. Close the screen-saver settings and try again. Nothing was "
                                 L"changed.";
    wchar_t shortPath[MAX_PATH * 2] = {};
    GetShortPathNameW(scr.c_str(), shortPath, MAX_PATH * 2);
    // The saver goes first: if it cannot, nothing else has.
    if (!endRunningCopies(scr) || (!DeleteFileW(scr.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)) {
        say(silent, busyJapanese, busyEnglish, MB_ICONEXCLAMATION);
        return kBusy;
    }
    for (const wchar_t* name : kFiles) DeleteFileW((dir + L"\\" + name).c_str());
    wchar_t temp[MAX_PATH] = {}, moved[MAX_PATH] = {};
    if (GetTempPathW(MAX_PATH, temp) && GetTempFileNameW(temp, L"zpu", 0, moved) &&
        MoveFileExW(self.c_str(), moved, MOVEFILE_REPLACE_EXISTING))
        MoveFileExW(moved, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);  // where the user may ask for it
    // A directory that is a process's current one cannot go: this one's is not.
    if (temp[0]) SetCurrentDirectoryW(temp);
    RemoveDirectoryW(dir.c_str());

    restoreScreenSaver(shortPath);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kCopiesKey, dir.c_str());
    const std::vector<std::wstring> others = copies();
    if (same(readString(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation"), dir)) {
        if (others.empty()) {
            RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
            RegDeleteKeyW(HKEY_CURRENT_USER, kUninstallKey);
        } else {
            recordCopy(others.front());
        }
    }
    if (others.empty() || removeSettings) {
        wchar_t* appData = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &appData)) && appData) {
            const std::wstring settings = std::wstring(appData) + L"\\Z_Palto";
            DeleteFileW((settings + L"\\Z_Palto.ini").c_str());
            RemoveDirectoryW(settings.c_str());
        }
        CoTaskMemFree(appData);
    }
    if (others.empty()) {
        deleteKeyIfEmpty(kCopiesKey);
        deleteKeyIfEmpty(kStateKey);
    }
    say(silent, L"MIRAVEX ﾎﾟﾙｶﾞ を削除しました。", L"MIRAVEX ﾎﾟﾙｶﾞ has been removed.", MB_ICONINFORMATION);
    return 0;
}
