#pragma once
#include <windows.h>

#include <span>

#include "ui/geometry.h"
#include "ui/image.h"

namespace zp::win32 {

// The composed frame as a top-down 32-bit DIB section selected into a memory DC, so a
// paint is one BitBlt (or StretchBlt) from it.
class FrameBuffer {
public:
    FrameBuffer(int width, int height);
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;
    ~FrameBuffer();

    // Copies the given rectangles of frame (clipped to both) into the DIB.
    void update(const Image& frame, std::span<const Rect> rects);

    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t* bits_ = nullptr;
};

}  // namespace zp::win32
