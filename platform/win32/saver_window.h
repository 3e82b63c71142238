#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/win32/frame_buffer.h"
#include "ui/session.h"

namespace zp::win32 {

// The running saver: a borderless popup over the whole virtual screen (every monitor),
// black, with the animation's frame on the primary monitor. Input goes to the session in
// the frame's pixels, whose origin is the primary monitor's top-left corner. Losing the
// foreground to another program ends the run. With a cycle on every monitor, each other
// monitor's frame is shown over it, in its own pixels, and input there goes to its cycle.
class SaverWindow {
public:
    SaverWindow(HINSTANCE instance, Session& session, const std::string& caption, int width, int height, bool topmost);
    SaverWindow(const SaverWindow&) = delete;
    SaverWindow& operator=(const SaverWindow&) = delete;

    void present(const Image& frame, std::span<const Rect> damage);
    HWND hwnd() const { return hwnd_; }

    // Another monitor's cycle, at `inWindow` (client pixels), and its frames.
    void addMonitor(int id, const Rect& inWindow);
    void removeMonitor(int id);
    void presentOn(int id, const Image& frame, std::span<const Rect> damage);
    // The virtual screen changed (WM_DISPLAYCHANGE): the window covers it again.
    void coverVirtualScreen();
    std::function<void()> displayChanged;

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void paint();
    // The monitor's cycle under a client position, and the position in its pixels.
    std::optional<std::pair<int, POINT>> monitorAt(int x, int y) const;
    void pointer(bool down, int clientX, int clientY, int16_t button, int16_t shift);

    struct Monitor {
        Rect inWindow;
        std::unique_ptr<FrameBuffer> buffer;
    };
    std::map<int, Monitor> monitors_;

    Session& session_;
    FrameBuffer buffer_;
    POINT origin_{};  // the primary monitor's corner in client pixels
    bool active_ = false;  // the saver has had the foreground
    HWND hwnd_ = nullptr;
};

}  // namespace zp::win32
