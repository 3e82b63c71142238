#pragma once
#include <string>
#include <vector>

namespace zp::qt {

// Why Qt could not start on the display, in one line for the user, from what it said on
// the way (`messages`, the lines before its fatal one). `platform` is the Qt platform
// that was asked for ("xcb", "wayland", ...); `x11Display` is DISPLAY (or null);
// `waylandSocket` the compositor's name. The causes a user can act on: Qt's plug-in for
// the window system is not installed, no display is named, or the one named refused.
std::string startupFailure(const std::vector<std::string>& messages, const std::string& platform,
                           const char* x11Display, const std::string& waylandSocket);

}  // namespace zp::qt
