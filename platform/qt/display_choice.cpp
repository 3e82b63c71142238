#include "platform/qt/display_choice.h"

namespace zp::qt {

DisplayChoice chooseDisplay(std::vector<std::string>& args, const char* waylandDisplay, const char* x11Display) {
    DisplayChoice choice;
    const bool wayland = waylandDisplay && *waylandDisplay;
    choice.x11Available = x11Display && *x11Display;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--wayland" || a == "--x11") {
            choice.system = a == "--wayland" ? WindowSystem::Wayland : WindowSystem::X11;
            choice.forced = true;
        } else if (a == "--output" && i + 1 < args.size()) {
            choice.outputName = args[++i];
        } else if (a.rfind("--output=", 0) == 0) {
            choice.outputName = a.substr(9);
        } else {
            rest.push_back(a);
        }
    }
    args = std::move(rest);
    if (!choice.forced)
        choice.system = wayland ? WindowSystem::Wayland : choice.x11Available ? WindowSystem::X11 : WindowSystem::None;
    return choice;
}

}  // namespace zp::qt
