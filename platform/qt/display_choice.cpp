/*
 * Picks the window system from an option or the two display variables; it only looks at the
 * strings and connects to nothing.
 */
#include "platform/qt/display_choice.h"

namespace zp::qt {

DisplayChoice chooseDisplay(std::optional<WindowSystem> forced, const char* waylandDisplay, const char* x11Display) {
    DisplayChoice choice;
    // Set but empty counts as unset.
    const bool wayland = waylandDisplay && *waylandDisplay;
    choice.x11Available = x11Display && *x11Display;
    if (forced) {
        choice.system = *forced;
        choice.forced = true;
    } else {
        choice.system = wayland ? WindowSystem::Wayland : choice.x11Available ? WindowSystem::X11 : WindowSystem::None;
    }
    return choice;
}

}  // namespace zp::qt
