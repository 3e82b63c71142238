#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <span>

#include "platform/win32/frame_buffer.h"
#include "ui/fitted_frame.h"
#include "ui/image.h"

namespace zp::win32 {

// The preview: a child window covering the parent's client area that shows the saver's
// full-screen frame scaled to fit. It keeps only the picture at the preview's size, and
// shrinks only the parts of the frame that changed; it takes no input; it ends the program
// when it goes with its parent.
class PreviewWindow {
public:
    PreviewWindow(HINSTANCE instance, HWND parent, int width, int height, std::function<void()> onGone);
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    void present(const Image& frame, std::span<const Rect> damage);
    bool alive() const { return hwnd_ && IsWindow(hwnd_); }
    void follow();  // keeps an overlay preview over the parent's client area

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void paint();
    void fitTo(int width, int height);  // a fitted picture for a client area of this size

    int frameWidth_, frameHeight_;
    const Image* lastFrame_ = nullptr;  // the session's frame, which lives as long as it does
    std::unique_ptr<FittedFrame> fitted_;
    std::unique_ptr<FrameBuffer> buffer_;
    std::function<void()> onGone_;
    HWND parent_ = nullptr;
    bool overlay_ = false;
    HWND hwnd_ = nullptr;
};

}  // namespace zp::win32
