#pragma once
#include <atomic>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/command_line.h"
#include "platform/win32/dialog_window.h"
#include "platform/win32/monitors.h"
#include "platform/win32/preview_window.h"
#include "platform/win32/saver_window.h"
#include "ui/platform.h"
#include "ui/screen_ids.h"
#include "ui/session.h"

namespace zp::win32 {

// The Windows platform: one thread, one message loop that also waits for the session's
// next wake-up, and the windows of the mode the command line asked for.
class Win32Platform final : public Platform {
public:
    Win32Platform(HINSTANCE instance, Request request);
    ~Win32Platform() override;

    int run(const EventTable& program);  // returns only if the session never ends the program itself

    int64_t now() override;
    void wakeAt(int64_t ms) override { wake_ = ms; }
    int frameInterval() override;
    std::string argumentText() override { return request_.sessionText; }
    std::string picturesForThisRun() override { return request_.pictures; }
    std::string screensForThisRun() override { return request_.screens; }
    std::string programDirectory() override;
    SettingsSource settingsSource() override;
    int runningCopies() override;
    [[noreturn]] void end(int exitStatus) override;
    ScreenMetrics screen() override;
    int showCursor(bool show) override;
    double displayScale() override;
    PictureDecoder pictureDecoder() override;
    bool loadsInBackground() override { return true; }
    void picturesArrived() override;
    void showSaverWindow(const std::string& caption, int width, int height, bool stayOnTop) override;
    void present(const Image& frame, std::span<const Rect> damage) override;
    void showDialog(const DialogDescription& description) override;
    void setDialogFocus(int controlId) override;
    void setDialogChecked(int controlId, bool checked) override;
    void setDialogText(int controlId, std::string_view text) override;
    void setDialogEnabled(int controlId, bool enabled) override;
    std::optional<std::string> chooseFolder(std::string_view title, std::string_view start) override;
    void messageBox(std::string_view title, std::string_view text) override;
    // A cycle on every monitor, each shown in its part of the saver window.
    std::vector<int> otherScreens() override;
    ScreenMetrics screenMetrics(int screen) override;
    void showScreenWindow(int screen, const std::string& caption, int width, int height, bool stayOnTop) override;
    void presentOn(int screen, const Image& frame, std::span<const Rect> damage) override;
    void screenWindowDone(int screen) override;

private:
    void displayChanged();
    bool preview() const { return request_.mode == Request::Mode::Preview; }
    void loop();
    void holdFineTimer(bool hold);

    HINSTANCE instance_;
    Request request_;
    std::unique_ptr<Session> session_;
    LARGE_INTEGER frequency_{}, origin_{};
    int64_t wake_ = -1;
    DWORD thread_ = 0;                  // the one that runs the message loop
    std::atomic<bool> picturesWaiting_{false};
    HANDLE copies_ = nullptr;  // named semaphore whose count is the number of running copies
    int copiesFound_ = 1;
    HANDLE endRequest_ = nullptr;  // set by a setup program that is to replace this copy
    int previewCursor_ = 0;    // a preview leaves the real pointer alone
    bool fineTimer_ = false;   // timeBeginPeriod(1) in force
    HWND disabledOwner_ = nullptr;  // the settings dialog's owner while the dialog is up
    std::unique_ptr<SaverWindow> saver_;
    bool eachScreen_ = false;
    ScreenIds<std::string> monitorIds_;         // by device name
    std::map<int, MonitorPlace> monitorPlaces_;  // the other monitors with a cycle, by id
    std::unique_ptr<PreviewWindow> preview_;
    std::unique_ptr<DialogWindow> dialog_;
};

}  // namespace zp::win32
