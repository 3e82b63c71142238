#pragma once
#include <string>
#include <vector>

namespace zp::qt {

// Which window system the saver runs on. WAYLAND_DISPLAY names a compositor to use
// natively; otherwise DISPLAY names an X server. --wayland or --x11 forces one, and
// --output NAME (or --output=NAME) picks the Wayland output the pictures play on.
enum class WindowSystem { None, Wayland, X11 };

struct DisplayChoice {
    WindowSystem system = WindowSystem::None;
    bool forced = false;        // by an option: no falling back to the other
    bool x11Available = false;  // DISPLAY is set, for falling back when Wayland fails
    std::string outputName;
};

// Takes the options it knows out of `args` and decides from them and the environment
// (either variable may be null).
DisplayChoice chooseDisplay(std::vector<std::string>& args, const char* waylandDisplay, const char* x11Display);

}  // namespace zp::qt
