#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/wayland/shm_buffer.h"
#include "ui/geometry.h"
#include "ui/image.h"

struct wl_callback;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;

namespace zp::wayland {

class WaylandDisplay;
struct Output;

// The saver's surface on one output: an overlay layer surface over the whole output, or,
// where the compositor has no layer shell, a full-screen toplevel on it. It shows the
// frame it is given at its top-left corner, black everywhere else, or only black.
//
// Frames go into two shared-memory buffers used in turn; a buffer is brought up to date
// by copying only the rectangles that changed since it was last drawn. A frame callback
// paces the commits: what changes while one is outstanding waits for it, and with
// nothing changing nothing is committed.
class OutputSurface {
public:
    OutputSurface(WaylandDisplay& display, Output& output, const std::string& title, std::function<void()> closed);
    ~OutputSurface();
    OutputSurface(const OutputSurface&) = delete;
    OutputSurface& operator=(const OutputSurface&) = delete;

    Output& output() const { return output_; }
    wl_surface* surface() const { return surface_; }

    // The frame to show (null: black only); it stays alive and changes only between calls
    // to present(), which names the rectangles (frame pixels) that changed.
    void show(const Image* frame);
    void present(std::span<const Rect> damage);

    // Scale from logical to buffer pixels, in 120ths.
    int scale120() const { return scale120_; }
    // The frames shown from now on come in buffer pixels (the output's own cycle, composed
    // at its scale) and are copied as they are. `resized` says when the buffers change size.
    void showDevicePixels(const Image* frame);
    std::function<void()> resized;
    // The buffers' size, device pixels; 0 x 0 until the compositor has configured the surface.
    std::pair<int, int> bufferSize() const;
    // No buffer could be made for the surface, at its size or a smaller one: it covers
    // nothing. Told once, with the reason.
    std::function<void(const std::string& why)> failed;

    // A buffer side beyond this is drawn smaller and scaled up by the compositor.
    static constexpr int kMaxBufferSide = 16384;

private:
    void configure(uint32_t serial, int width, int height);
    void setScale(int scale120);
    bool makeBuffers(int width, int height);
    bool viewported() const { return viewport_ && bufferScale120_ != scale120_; }
    void damageAll();
    void commit();
    void frameDone();
    void draw(ShmBuffer& b);
    Rect toBuffer(const Rect& logical) const;
    bool fractional() const { return fractionalScale_ != nullptr && viewport_ != nullptr; }
    int frameScale120() const { return devicePixels_ ? 120 : bufferScale120_; }

    friend struct SurfaceListeners;

    WaylandDisplay& display_;
    Output& output_;
    std::function<void()> closed_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractionalScale_ = nullptr;
    wl_callback* frameCallback_ = nullptr;

    const Image* frame_ = nullptr;
    bool devicePixels_ = false;
    bool configured_ = false;
    int width_ = 0, height_ = 0;  // logical pixels
    int toplevelWidth_ = 0, toplevelHeight_ = 0;
    int scale120_ = 120;        // the output's, logical to device pixels
    int bufferScale120_ = 120;  // logical to buffer pixels: the output's, or less where the
                                // buffer is smaller (black only, too large, no memory)
    bool failed_ = false;
    std::array<std::unique_ptr<ShmBuffer>, 2> buffers_;
    std::vector<Rect> pending_;  // buffer pixels changed since the last commit
};

}  // namespace zp::wayland
