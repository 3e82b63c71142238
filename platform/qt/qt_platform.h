#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/posix/process_info.h"
#include "platform/posix/single_copy.h"
#include "platform/qt/command_line.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_saver.h"
#include "platform/x11/saver_window.h"
#include "platform/x11/shared_frame_memory.h"
#include "ui/fitted_frame.h"
#include "ui/platform.h"
#include "ui/screen_ids.h"
#include "ui/session.h"

class QScreen;
class QWindow;

namespace zp::qt {

class X11DestroyWatch;
class SettingsDialog;

// The Linux desktop platform: the session's clock, windows, pointer and process on Qt 6.
// Every report from Qt reaches the session through deliver(); the session takes them one
// at a time.
class QtPlatform final : public QObject, public Platform {
    Q_OBJECT
public:
    // With a Wayland connection the saver covers the compositor's outputs with surfaces of
    // its own (the pictures on the output the command line names, or the first); without
    // one it uses X windows.
    explicit QtPlatform(CommandLine commandLine, std::unique_ptr<wayland::WaylandDisplay> wayland = nullptr);
    ~QtPlatform() override;

    // Starts the program and runs it to its end; returns the exit status.
    int run(const EventTable& program);
    // Once the windows are gone: the connections to the display server are closed, so it
    // lets go of all the program had there even while a thread of the process is still
    // stuck in a read that keeps it from ending.
    void closeDisplayConnections();

    // Platform
    int64_t now() override;
    void wakeAt(int64_t ms) override;
    int frameInterval() override { return kFrameIntervalMs; }
    std::string argumentText() override { return commandLine_.argumentText; }
    std::string programDirectory() override;
    SettingsSource settingsSource() override;
    std::string speedForThisRun() override { return commandLine_.speed; }
    std::string picturesForThisRun() override { return commandLine_.pictures; }
    int runningCopies() override;
    void end(int exitStatus) override;
    ScreenMetrics screen() override;
    int showCursor(bool show) override;
    PictureDecoder pictureDecoder() override;
    bool loadsInBackground() override { return true; }
    void picturesArrived() override;
    void showSaverWindow(const std::string& caption, int width, int height, bool stayOnTop) override;
    void present(const Image& frame, std::span<const Rect> damage) override;
    std::pmr::memory_resource* frameMemory() override { return &frameMemory_; }
    void frameWillChange() override;
    void saverWindowResized(int width, int height) override;
    void showDialog(const DialogDescription& description) override;
    void setDialogFocus(int controlId) override;
    void setDialogChecked(int controlId, bool checked) override;
    void setDialogText(int controlId, std::string_view text) override;
    void setDialogEnabled(int controlId, bool enabled) override;
    std::optional<std::string> chooseFolder(std::string_view title, std::string_view start) override;
    void messageBox(std::string_view title, std::string_view text) override;
    // A cycle on every monitor (platform/qt/qt_screens.cpp).
    std::string screensForThisRun() override { return commandLine_.screens; }
    std::vector<int> otherScreens() override;
    bool primaryInDevicePixels() override;
    ScreenMetrics screenMetrics(int screen) override;
    void showScreenWindow(int screen, const std::string& caption, int width, int height, bool stayOnTop) override;
    void presentOn(int screen, const Image& frame, std::span<const Rect> damage) override;
    std::pmr::memory_resource* frameMemoryOn(int screen) override;
    void frameWillChangeOn(int screen) override;
    void screenWindowDone(int screen) override;

private:
    // About 60 frames a second while a transition runs; nothing in between.
    static constexpr int kFrameIntervalMs = 16;

    void deliver(const std::function<void(Session&)>& report);
    void terminate();
    void applyCursor();
    QScreen* primaryScreen() const;
    SaverWindow::Input saverInput();
    void coverScreen(QScreen* screen);
    bool embedded() const { return hostWindow_ != nullptr; }
    void hostResized(QSize size);
    void fitFrameToHost(int width, int height);
    bool spansOthers(const QScreen* screen) const;
    void devicePixelsOf(ScreenMetrics& m, const QScreen* s) const;
    void screenGone(QScreen* screen);
    // Input reported in the primary window's pixels: with a cycle on each monitor, a
    // position over another monitor goes to that monitor's cycle, in its own pixels.
    std::optional<std::pair<int, QPointF>> cycleAt(QPointF primaryPosition) const;
    void pointerReport(bool down, float x, float y, int16_t button, int16_t shift);

    CommandLine commandLine_;
    std::optional<std::string> installedData_;  // an installed copy's data directory
    SingleCopyLock lock_;
    QElapsedTimer clock_;
    QTimer wakeTimer_;
    X11SharedFrameMemory frameMemory_;  // outlives the session's frame kept in it
    std::map<int, std::unique_ptr<X11SharedFrameMemory>> screenMemory_;  // the other cycles' frames
    std::unique_ptr<Session> session_;
    bool ended_ = false;
    int exitStatus_ = 0;

    int cursorCount_ = 0;
    bool cursorHidden_ = false;

    QWindow* hostWindow_ = nullptr;  // XScreenSaver's window, when it gave us one
    QSize hostSize_;
    std::unique_ptr<X11DestroyWatch> hostWatch_;  // the program ends with that window
    std::unique_ptr<X11DestroyWatch> saverWatch_;  // and with its own, taken away by another client
    std::unique_ptr<SaverWindow> saver_;
    std::unique_ptr<FittedFrame> fitted_;  // the frame shrunk for a host smaller than the screen
    std::map<QScreen*, std::unique_ptr<SaverWindow>> covers_;  // black, on the other monitors
    QScreen* saverScreen_ = nullptr;  // the primary monitor the saver window covers
    QPoint saverOrigin_;              // and its top-left corner, where input counts from
    bool primaryDevicePixels_ = false;    // the primary window's frames in its device pixels
    bool eachScreen_ = false;            // the program asked for a cycle on every monitor
    bool primaryGone_ = false;           // ... and the primary monitor went: its window stays below
    ScreenIds<QScreen*> screenIds_;      // the other monitors, by the ids the session knows
    std::map<int, QScreen*> cycles_;     // those with a cycle of their own
    bool stayOnTop_ = false;
    QString caption_;  // the saver window's, as the program named it
    std::unique_ptr<SettingsDialog> dialog_;

    std::unique_ptr<wayland::WaylandDisplay> wayland_;
    std::unique_ptr<wayland::WaylandSaver> waylandSaver_;
};

}  // namespace zp::qt
