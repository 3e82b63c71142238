#pragma once
#include <cstdint>
#include <memory_resource>
#include <span>
#include <string>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog_description.h"
#include "ui/geometry.h"
#include "ui/image.h"
#include "ui/picture_decoder.h"
#include "ui/settings_source.h"

namespace zp {

// The primary screen, where the animation plays: its size in pixels (logical pixels on a
// scaled desktop) and the size of one pixel in twips.
struct ScreenMetrics {
    int width = 0;
    int height = 0;
    float twipsPerPixelX = 15;
    float twipsPerPixelY = 15;
};

// What a platform gives the forms layer. Every call comes from and returns to the one
// thread that delivers events; none of them runs a handler.
class Platform {
public:
    virtual ~Platform() = default;

    // Time and scheduling: a monotonic clock, and one pending wake-up at a time
    // (the platform then calls Session::wake). A negative time cancels it.
    virtual int64_t now() = 0;
    virtual void wakeAt(int64_t ms) = 0;
    // Milliseconds between frames while a transition runs; 0 draws only at events.
    virtual int frameInterval() = 0;

    // The process.
    virtual std::string argumentText() = 0;
    virtual std::string programDirectory() = 0;  // no trailing separator
    // Where the settings come from (chooseSettingsFile picks the file), and a speed code
    // given for this run only. By default a portable copy that keeps its settings file.
    virtual SettingsSource settingsSource() {
        SettingsSource portable;
        portable.programDirectory = programDirectory();
        return portable;
    }
    virtual std::string speedForThisRun() { return ""; }
    // A picture folder (or "xscreensaver", for the folder XScreenSaver's settings name) given
    // for this run only; "" for none.
    virtual std::string picturesForThisRun() { return ""; }
    // How to cover several monitors for this run only ("primary", "each", "each-in-step";
    // "" for what the settings say).
    virtual std::string screensForThisRun() { return ""; }
    virtual int runningCopies() = 0;             // this copy included
    // The program ends with this exit status (0, or 1 when it failed to do what it was
    // asked); nothing is delivered after this.
    virtual void end(int exitStatus) = 0;

    // The screen and the pointer. showCursor raises (true) or lowers (false) the pointer's
    // display count and returns it; the pointer shows while the count is 0 or more.
    virtual ScreenMetrics screen() = 0;
    virtual int showCursor(bool show) = 0;

    // The picture decoder (see PictureDecoder): pictures load through it, by content.
    virtual PictureDecoder pictureDecoder() = 0;
    // Whether pictures load on a thread of their own, so that no file or decoder holds up
    // this thread. The loading thread then calls picturesArrived (the one exception to the
    // rule above: from another thread, at any time until the session is gone), and the
    // platform calls Session::takePictures on this thread soon after.
    virtual bool loadsInBackground() { return false; }
    virtual void picturesArrived() {}

    // The size the saver window shows the screen at: 1, or less for a window smaller than
    // the screen (a preview), which then composes at its own size.
    virtual double displayScale() { return 1; }

    // The saver window: shown once, covering the screen, with the caption the program gave
    // it, then given composed frames. `damage` lists the rectangles of `frame` that changed
    // since the last present.
    virtual void showSaverWindow(const std::string& caption, int width, int height, bool stayOnTop) = 0;
    virtual void present(const Image& frame, std::span<const Rect> damage) = 0;
    // Where the frame is kept: memory the display reads frames from without a copy where
    // the platform has such, the heap (null) otherwise. Before the frame is recomposed in
    // place the platform is told, so the display can finish reading what it was given.
    virtual std::pmr::memory_resource* frameMemory() { return nullptr; }
    virtual void frameWillChange() {}
    // The saver window's frame is now `width` x `height`: after the screen changed size
    // (Session::screenResized), before the frame at the new size is presented.
    virtual void saverWindowResized(int /*width*/, int /*height*/) {}

    // The other monitors, when the program asks for a cycle on every screen. Each has an
    // id of the platform's (0 is the primary one, whose window is the saver window above)
    // and a window of its own, at its own pixels and scale, shown once and then given that
    // cycle's frames; the calls below are those above for it. A platform that shows one
    // cycle (a preview, or one without such monitors) keeps the defaults. Monitors that
    // come or go while it runs are told with Session::screenAdded and screenRemoved.
    virtual std::vector<int> otherScreens() { return {}; }
    // With a cycle on every screen the primary one's window takes its frames in device
    // pixels too, and screen() says so; true when that changed the metrics (a scaled
    // monitor), so the window is laid out again. Asked before otherScreens.
    virtual bool primaryInDevicePixels() { return false; }
    virtual ScreenMetrics screenMetrics(int /*screen*/) { return screen(); }
    virtual void showScreenWindow(int /*screen*/, const std::string& /*caption*/, int /*width*/, int /*height*/,
                                  bool /*stayOnTop*/) {}
    virtual void presentOn(int /*screen*/, const Image& /*frame*/, std::span<const Rect> /*damage*/) {}
    virtual std::pmr::memory_resource* frameMemoryOn(int /*screen*/) { return nullptr; }
    virtual void frameWillChangeOn(int /*screen*/) {}
    virtual void screenWindowResized(int /*screen*/, int /*width*/, int /*height*/) {}
    // The screen's window is no longer given frames (its cycle ended, or its monitor went).
    virtual void screenWindowDone(int /*screen*/) {}

    // The settings dialog, built as native widgets from its description; the ids are
    // the description's. The platform reports focus changes, clicks and the close box.
    virtual void showDialog(const DialogDescription& description) = 0;
    virtual void setDialogFocus(int controlId) = 0;
    virtual void setDialogChecked(int controlId, bool checked) = 0;
    virtual void setDialogText(int controlId, std::string_view text) = 0;
    virtual void setDialogEnabled(int controlId, bool enabled) = 0;
    // The system's folder picker over the dialog, opened at `start` ("" for the system's
    // choice); the absolute folder chosen, or nothing when the user cancelled it. Reports
    // that come while it shows wait their turn, as for the message box.
    virtual std::optional<std::string> chooseFolder(std::string_view title, std::string_view start) = 0;

    virtual void messageBox(std::string_view title, std::string_view text) = 0;
};

}  // namespace zp
