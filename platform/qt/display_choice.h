#pragma once
#include <optional>

namespace zp::qt {

// Which window system the saver runs on. WAYLAND_DISPLAY names a compositor to use
// natively; otherwise DISPLAY names an X server. An option (--wayland, --x11) forces one.
enum class WindowSystem { None, Wayland, X11 };

struct DisplayChoice {
    WindowSystem system = WindowSystem::None;
    bool forced = false;        // by an option: no falling back to the other
    bool x11Available = false;  // DISPLAY is set, for falling back when Wayland fails
};

// Either variable may be null.
DisplayChoice chooseDisplay(std::optional<WindowSystem> forced, const char* waylandDisplay, const char* x11Display);

}  // namespace zp::qt
