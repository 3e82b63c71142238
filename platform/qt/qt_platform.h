#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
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
    void messageBox(std::string_view title, std::string_view text) override;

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

    CommandLine commandLine_;
    std::optional<std::string> installedData_;  // an installed copy's data directory
    SingleCopyLock lock_;
    QElapsedTimer clock_;
    QTimer wakeTimer_;
    X11SharedFrameMemory frameMemory_;  // outlives the session's frame kept in it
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
    bool stayOnTop_ = false;
    QString caption_;  // the saver window's, as the program named it
    std::unique_ptr<SettingsDialog> dialog_;

    std::unique_ptr<wayland::WaylandDisplay> wayland_;
    std::unique_ptr<wayland::WaylandSaver> waylandSaver_;
};

}  // namespace zp::qt
