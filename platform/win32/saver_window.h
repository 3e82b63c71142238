#pragma once
#include <windows.h>

#include <span>
#include <string>

#include "platform/win32/frame_buffer.h"
#include "ui/session.h"

namespace zp::win32 {

// The running saver: a borderless popup over the whole virtual screen (every monitor),
// black, with the animation's frame on the primary monitor. Input goes to the session in
// the frame's pixels, whose origin is the primary monitor's top-left corner. Losing the
// foreground to another program ends the run.
class SaverWindow {
public:
    SaverWindow(HINSTANCE instance, Session& session, const std::string& caption, int width, int height, bool topmost);
    SaverWindow(const SaverWindow&) = delete;
    SaverWindow& operator=(const SaverWindow&) = delete;

    void present(const Image& frame, std::span<const Rect> damage);
    HWND hwnd() const { return hwnd_; }

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void paint();

    Session& session_;
    FrameBuffer buffer_;
    POINT origin_{};  // the primary monitor's corner in client pixels
    bool active_ = false;  // the saver has had the foreground
    HWND hwnd_ = nullptr;
};

}  // namespace zp::win32
