#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/geometry.h"

struct wl_buffer;
struct wl_shm;

namespace zp::wayland {

// One wl_shm buffer of 32-bit pixels in its own memory file, reused frame after frame.
// The compositor reads it between attach and release; `stale` lists the rectangles (in
// buffer pixels) that changed on the screen since this buffer was last drawn.
class ShmBuffer {
public:
    // An empty pointer when the memory cannot be had.
    static std::unique_ptr<ShmBuffer> create(wl_shm* shm, int width, int height);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t* row(int y) { return pixels_ + static_cast<size_t>(y) * width_; }
    wl_buffer* buffer() const { return buffer_; }

    bool busy = false;  // attached and not yet released by the compositor
    std::function<void()> released;
    std::vector<Rect> stale;

private:
    ShmBuffer() = default;
    int width_ = 0, height_ = 0;
    uint32_t* pixels_ = nullptr;
    size_t bytes_ = 0;
    wl_buffer* buffer_ = nullptr;
};

}  // namespace zp::wayland
