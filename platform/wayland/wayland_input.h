#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "platform/wayland/held_keys.h"

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;

namespace zp::wayland {

class WaylandDisplay;

// The seat's pointer and keyboard over the saver's surfaces. The pointer is hidden on
// every enter; positions are reported in the primary surface's logical pixels, so the
// same spot reads the same whichever surface it was reported on.
class WaylandInput {
public:
    struct Reports {
        std::function<void(float x, float y, int16_t button, int16_t shift)> move, down;
        std::function<void(int16_t key, int16_t shift)> key;
    };
    // Where a surface's origin lies in the primary surface's coordinates; nothing for a
    // surface that is not the saver's.
    using Placement = std::function<std::optional<std::pair<int, int>>(wl_surface*)>;

    WaylandInput(WaylandDisplay& display, Reports reports, Placement placement);
    ~WaylandInput();
    WaylandInput(const WaylandInput&) = delete;
    WaylandInput& operator=(const WaylandInput&) = delete;

private:
    void capabilities(uint32_t caps);
    void enter(uint32_t serial, wl_surface* surface, double x, double y);
    void motion(double x, double y);
    void button(uint32_t button, uint32_t state);
    void wheel();
    void key(uint32_t key, uint32_t state);
    int16_t buttons() const { return buttons_; }

    friend struct InputListeners;

    WaylandDisplay& display_;
    Reports reports_;
    Placement placement_;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    std::optional<std::pair<int, int>> origin_;  // of the surface the pointer is on
    double x_ = 0, y_ = 0;
    int16_t buttons_ = 0;
    KeysHeldAtEnter held_;
};

}  // namespace zp::wayland
