/*
 * Holds pixels that GDI can blit from and the program can write through a plain pointer. The
 * constructor makes the section and selects it into the DC, and update then copies rows straight
 * into its memory. If the section could not be made, the pointer stays null and update does
 * nothing.
 */
#include "platform/win32/frame_buffer.h"

#include <algorithm>
#include <cstring>

namespace zp::win32 {

FrameBuffer::FrameBuffer(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top-down, like our frame
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    bits_ = static_cast<uint32_t*>(bits);
    if (bits_) std::memset(bits_, 0, static_cast<size_t>(width_) * height_ * 4);  // black
    previous_ = SelectObject(dc_, bitmap_);
}

FrameBuffer::~FrameBuffer() {
    // A bitmap still selected into a DC cannot be deleted, so the DC's original one goes back
    // first.
    if (dc_) SelectObject(dc_, previous_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
}

void FrameBuffer::update(const Image& frame, std::span<const Rect> rects) {
    if (!bits_) return;
    GdiFlush();  // GDI may still be reading the section
    // A frame 100 wide in a buffer 80 wide is copied for columns 0 to 79 only.
    const Rect bounds{0, 0, std::min(width_, frame.width), std::min(height_, frame.height)};
    for (const Rect& r : rects) {
        const Rect c = intersect(r, bounds);
        for (int y = c.y; y < c.bottom(); ++y)
            std::memcpy(bits_ + static_cast<size_t>(y) * width_ + c.x, frame.row(y) + c.x,
                        static_cast<size_t>(c.w) * 4);
    }
}

}  // namespace zp::win32
