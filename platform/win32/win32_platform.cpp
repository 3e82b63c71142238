#include "platform/win32/win32_platform.h"

#include <mmsystem.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <vector>

#include "platform/win32/bundled_pictures.h"
#include "platform/win32/install_location.h"
#include "platform/win32/module_path.h"
#include "platform/win32/monitor_list.h"
#include "platform/win32/text.h"
#include "platform/win32/wic_decoder.h"
#include "ui/trace.h"

namespace zp::win32 {

namespace {
// The count of running copies, named in this logon session: other users' copies do not count.
constexpr wchar_t kCopiesName[] = L"Local\\Z_Palto.scr";
// Every copy, a preview too, ends when a setup program or an uninstaller sets this event:
// the program files are then free to be replaced or removed.
constexpr wchar_t kEndRequestName[] = L"Local\\Z_Palto.end";
constexpr int kFrameMs = 16;
constexpr int kPreviewFrameMs = 40;
// A preview also checks now and then that its parent still exists (an overlay preview is
// not destroyed with it) and where it is.
constexpr DWORD kPreviewParentCheckMs = 500;
}  // namespace

Win32Platform::Win32Platform(HINSTANCE instance, Request request) : instance_(instance), request_(std::move(request)) {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&origin_);
}

Win32Platform::~Win32Platform() = default;

int Win32Platform::run(const EventTable& program) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    thread_ = GetCurrentThreadId();
    carryBundledPicturesWhenAlone(instance_, programDirectory());
    endRequest_ = CreateEventW(nullptr, TRUE, FALSE, kEndRequestName);
    if (endRequest_ && WaitForSingleObject(endRequest_, 0) == WAIT_OBJECT_0) end(0);
    session_ = std::make_unique<Session>(*this, program);
    session_->start();
    holdFineTimer(session_->transitionRunning());
    loop();
    return 0;
}

// Frames of a transition come every few milliseconds and need the system timer at 1 ms;
// between transitions the saver waits seconds, and the coarse default costs less power.
void Win32Platform::holdFineTimer(bool hold) {
    if (hold == fineTimer_) return;
    if (hold) timeBeginPeriod(1);
    else timeEndPeriod(1);
    fineTimer_ = hold;
    trace("fine-timer", hold ? 1 : 0, now());
}

void Win32Platform::loop() {
    MSG msg;
    for (;;) {
        DWORD timeout = INFINITE;
        if (wake_ >= 0) timeout = static_cast<DWORD>(std::clamp<int64_t>(wake_ - now(), 0, 0x7FFFFFFF));
        if (preview()) timeout = std::min(timeout, kPreviewParentCheckMs);
        const DWORD waited = MsgWaitForMultipleObjectsEx(endRequest_ ? 1 : 0, &endRequest_, timeout, QS_ALLINPUT,
                                                         MWMO_INPUTAVAILABLE);
        if (endRequest_ && waited == WAIT_OBJECT_0) end(0);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return;
            if (dialog_ && dialog_->translate(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (picturesWaiting_.exchange(false)) session_->takePictures();
        if (preview()) {
            if (!IsWindow(reinterpret_cast<HWND>(request_.window))) end(0);
            if (preview_) preview_->follow();
        }
        if (wake_ >= 0 && now() >= wake_) {
            wake_ = -1;
            session_->wake();
            holdFineTimer(session_->transitionRunning());
        }
    }
}

int64_t Win32Platform::now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    const int64_t ticks = t.QuadPart - origin_.QuadPart;
    return ticks / frequency_.QuadPart * 1000 + ticks % frequency_.QuadPart * 1000 / frequency_.QuadPart;
}

int Win32Platform::frameInterval() { return preview() ? kPreviewFrameMs : kFrameMs; }

std::string Win32Platform::programDirectory() {
    const std::wstring path = modulePath();
    const auto slash = path.find_last_of(L"\\/");
    return narrow(slash == std::wstring::npos ? std::wstring_view(L".") : std::wstring_view(path).substr(0, slash));
}

namespace {

std::wstring knownFolder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path) out = path;
    CoTaskMemFree(path);
    return out;
}

// Whether a new file can be made in the directory: one made and gone at once. Only a
// refusal counts; anything else leaves the copy as it was.
bool takesNewFiles(const std::string& directory) {
    const std::wstring probe = widen(directory) + L"\\Z_Palto." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    HANDLE f = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        CloseHandle(f);
        return true;
    }
    const DWORD error = GetLastError();
    return error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT && error != ERROR_NETWORK_ACCESS_DENIED;
}

// Where the installers recorded the program: the copy the system lists, for this user and
// for all users, and each of this user's copies the setup program installed.
std::vector<std::string> recordedInstallDirectories() {
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + widen(kProductKey);
    std::vector<std::string> out;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        wchar_t value[MAX_PATH * 2] = {};
        DWORD size = sizeof(value) - sizeof(wchar_t);
        if (RegGetValueW(root, key.c_str(), L"InstallLocation", RRF_RT_REG_SZ, nullptr, value, &size) ==
            ERROR_SUCCESS)
            out.push_back(narrow(value));
    }
    HKEY copies = nullptr;
    const std::wstring copiesKey = L"Software\\" + widen(kProductKey) + L"\\Copies";
    if (RegOpenKeyExW(HKEY_CURRENT_USER, copiesKey.c_str(), 0, KEY_READ, &copies) == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            wchar_t name[MAX_PATH * 2] = {};
            DWORD length = MAX_PATH * 2 - 1;
            if (RegEnumValueW(copies, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            out.push_back(narrow(name));
        }
        RegCloseKey(copies);
    }
    return out;
}

std::string longForm(const std::string& path) {
    const std::wstring wide = widen(path);
    const DWORD n = GetLongPathNameW(wide.c_str(), nullptr, 0);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    const DWORD written = GetLongPathNameW(wide.c_str(), out.data(), n);
    if (written == 0 || written >= n) return path;
    out.resize(written);
    return narrow(out);
}

// A value of the administrator's policy key, the machine's before the user's: a number
// (a DWORD) as its decimal text, a string as it is; "" when neither has it.
std::string policyValue(const wchar_t* name) {
    const std::wstring key = L"Software\\Policies\\" + widen(kProductKey);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        DWORD number = 0, size = sizeof(number);
        if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &number, &size) == ERROR_SUCCESS)
            return std::to_string(number);
        wchar_t text[MAX_PATH * 2] = {};
        size = sizeof(text) - sizeof(wchar_t);
        if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) == ERROR_SUCCESS)
            return narrow(text);
    }
    return {};
}

}  // namespace

// An installed copy keeps its settings in the user's roaming application data, where the
// user may write, and reads the machine's default (%ProgramData%\Z_Palto) or the installed
// default next to the program until then. The administrator's policy locks what it sets.
SettingsSource Win32Platform::settingsSource() {
    SettingsSource source;
    source.programDirectory = programDirectory();
    std::vector<std::string> places;
    for (REFKNOWNFOLDERID id : {FOLDERID_Windows, FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86})
        if (const std::wstring place = knownFolder(id); !place.empty()) places.push_back(narrow(place));
    source.installed =
        isInstalledCopy(longForm(source.programDirectory), recordedInstallDirectories(), places);
    if (const std::wstring data = knownFolder(FOLDERID_RoamingAppData); !data.empty())
        source.userDirectory = narrow(data) + "\\" + kProductKey;
    // A portable copy in a folder that refuses new files (a share, C:\Tools, a locked stick)
    // keeps its settings in the user's directory instead.
    if (!source.installed) source.programDirectoryWritable = takesNewFiles(source.programDirectory);
    if (const std::wstring common = knownFolder(FOLDERID_ProgramData); !common.empty())
        source.machineDefault = narrow(common) + "\\" + kProductKey + "\\Z_Palto.ini";
    source.policy = {policyValue(L"Speed"), policyValue(L"Pictures"), policyValue(L"Screens")};
    return source;
}

int Win32Platform::runningCopies() {
    if (preview()) return 1;  // a preview is not a running saver
    // This copy joins the count once; the count it found is its answer from then on.
    if (!copies_) {
        copies_ = CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, kCopiesName);
        LONG before = 0;
        copiesFound_ = copies_ && ReleaseSemaphore(copies_, 1, &before) ? static_cast<int>(before) + 1 : 1;
    }
    return copiesFound_;
}

void Win32Platform::end(int exitStatus) {
    // The owner comes back before the dialog goes, so the window system activates it.
    if (disabledOwner_) EnableWindow(disabledOwner_, TRUE);
    // Leave the count as it was before this copy; the process and its windows go at once.
    if (copies_) WaitForSingleObject(copies_, 0);
    ExitProcess(static_cast<UINT>(exitStatus));
}

ScreenMetrics Win32Platform::screen() {
    HDC dc = GetDC(nullptr);
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    ScreenMetrics m;
    m.width = GetSystemMetrics(SM_CXSCREEN);  // the primary monitor, in its pixels
    m.height = GetSystemMetrics(SM_CYSCREEN);
    if (dpiX > 0) m.twipsPerPixelX = static_cast<float>(kTwipsPerInch) / dpiX;
    if (dpiY > 0) m.twipsPerPixelY = static_cast<float>(kTwipsPerInch) / dpiY;
    return m;
}

// A preview shows the whole screen in its parent's client area, and composes at that size.
double Win32Platform::displayScale() {
    if (!preview()) return 1;
    RECT client{};
    GetClientRect(reinterpret_cast<HWND>(request_.window), &client);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (client.right <= 0 || client.bottom <= 0 || sw <= 0 || sh <= 0) return 1;
    return std::min({1.0, static_cast<double>(client.right) / sw, static_cast<double>(client.bottom) / sh});
}

int Win32Platform::showCursor(bool show) {
    if (preview()) return previewCursor_ += show ? 1 : -1;
    return ShowCursor(show ? TRUE : FALSE);
}

PictureDecoder Win32Platform::pictureDecoder() { return decodePictureWithWic; }

// From the loading thread: an empty message wakes the loop, which takes the pictures.
void Win32Platform::picturesArrived() {
    picturesWaiting_ = true;
    PostThreadMessageW(thread_, WM_NULL, 0, 0);
}

void Win32Platform::showSaverWindow(const std::string& caption, int width, int height, bool stayOnTop) {
    if (preview())
        preview_ = std::make_unique<PreviewWindow>(instance_, reinterpret_cast<HWND>(request_.window), width, height,
                                                   [this] { end(0); });
    else {
        saver_ = std::make_unique<SaverWindow>(instance_, *session_, caption, width, height, stayOnTop);
        saver_->displayChanged = [this] { displayChanged(); };
    }
}

// Asked once the primary monitor's cycle is shown, which means the program wants one on each.
std::vector<int> Win32Platform::otherScreens() {
    if (!saver_) return {};
    eachScreen_ = true;
    std::vector<int> ids;
    const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    for (const MonitorPlace& place : otherMonitors(listMonitors(), vx, vy)) {
        const int id = monitorIds_.idOf(place.device);
        monitorPlaces_[id] = place;
        ids.push_back(id);
    }
    return ids;
}

ScreenMetrics Win32Platform::screenMetrics(int id) {
    const auto p = monitorPlaces_.find(id);
    if (p == monitorPlaces_.end()) return screen();
    const Rect& r = p->second.inWindow;
    return {r.w, r.h, p->second.twipsPerPixel, p->second.twipsPerPixel};
}

void Win32Platform::showScreenWindow(int id, const std::string&, int, int, bool) {
    const auto p = monitorPlaces_.find(id);
    if (saver_ && p != monitorPlaces_.end()) saver_->addMonitor(id, p->second.inWindow);
}

void Win32Platform::presentOn(int id, const Image& frame, std::span<const Rect> damage) {
    if (saver_) saver_->presentOn(id, frame, damage);
}

void Win32Platform::screenWindowDone(int id) {
    if (saver_) saver_->removeMonitor(id);
    monitorPlaces_.erase(id);
}

// A monitor plugged in, taken away, moved or set to another resolution: the window covers
// the virtual screen again; a monitor that went or changed ends its cycle, one that came
// or changed starts one. The primary monitor's cycle goes on where it is.
void Win32Platform::displayChanged() {
    if (!saver_) return;
    saver_->coverVirtualScreen();
    if (!eachScreen_) return;
    const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const std::vector<MonitorPlace> now = otherMonitors(listMonitors(), vx, vy);
    std::vector<int> gone;
    for (const auto& [id, place] : monitorPlaces_) {
        const auto still = std::find_if(now.begin(), now.end(), [&](const MonitorPlace& p) {
            return p.device == place.device && p.inWindow == place.inWindow && p.twipsPerPixel == place.twipsPerPixel;
        });
        if (still == now.end()) gone.push_back(id);
    }
    for (int id : gone) {
        monitorIds_.forget(monitorPlaces_[id].device);
        session_->screenRemoved(id);
    }
    for (const MonitorPlace& place : now) {
        if (monitorIds_.known(place.device)) continue;
        const int id = monitorIds_.idOf(place.device);
        monitorPlaces_[id] = place;
        session_->screenAdded(id);
    }
}

void Win32Platform::present(const Image& frame, std::span<const Rect> damage) {
    if (saver_) saver_->present(frame, damage);
    if (preview_) preview_->present(frame, damage);
}

void Win32Platform::showDialog(const DialogDescription& description) {
    // Modal to the window the service names, or else to the foreground window: the owner
    // takes no input while the dialog is up, so its "Settings" button cannot start a second
    // copy. The owner may be gone already; then the dialog stands alone.
    HWND owner = request_.window ? reinterpret_cast<HWND>(request_.window) : GetForegroundWindow();
    if (!IsWindow(owner)) owner = nullptr;
    dialog_ = std::make_unique<DialogWindow>(instance_, *session_, description, owner);
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabledOwner_ = owner;
    }
}

void Win32Platform::setDialogFocus(int controlId) {
    if (dialog_) dialog_->setFocus(controlId);
}

void Win32Platform::setDialogChecked(int controlId, bool checked) {
    if (dialog_) dialog_->setChecked(controlId, checked);
}

void Win32Platform::setDialogText(int controlId, std::string_view text) {
    if (dialog_) dialog_->setText(controlId, std::string(text));
}

void Win32Platform::setDialogEnabled(int controlId, bool enabled) {
    if (dialog_) dialog_->setEnabled(controlId, enabled);
}

namespace {
// Releases a COM interface when it goes.
template <class T>
struct Held {
    T* p = nullptr;
    ~Held() { if (p) p->Release(); }
    T* operator->() const { return p; }
};
}  // namespace

std::optional<std::string> Win32Platform::chooseFolder(std::string_view title, std::string_view start) {
    Held<IFileOpenDialog> picker;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&picker.p))))
        return std::nullopt;
    DWORD options = 0;
    picker->GetOptions(&options);
    picker->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    picker->SetTitle(widen(title).c_str());
    if (!start.empty()) {
        Held<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(widen(start).c_str(), nullptr, IID_PPV_ARGS(&folder.p))))
            picker->SetFolder(folder.p);
    }
    // Modal to the dialog; Cancel, or a failure, chooses nothing.
    if (FAILED(picker->Show(dialog_ ? dialog_->hwnd() : nullptr))) return std::nullopt;
    Held<IShellItem> item;
    if (FAILED(picker->GetResult(&item.p))) return std::nullopt;
    PWSTR path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
    std::string chosen = narrow(path);
    CoTaskMemFree(path);
    return chosen;
}

void Win32Platform::messageBox(std::string_view title, std::string_view text) {
    HWND owner = dialog_ ? dialog_->hwnd() : saver_ ? saver_->hwnd() : nullptr;
    MessageBoxW(owner, widen(text).c_str(), widen(title).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace zp::win32
