/*
 * Turns the lines Qt logged while failing to start into one message, by testing for known phrases
 * from the most specific cause to the vaguest. A missing plug-in is looked for first, then a
 * failed X connection, then a failed Wayland one. When none fits, the first useful line Qt wrote
 * is quoted, and the last resort names just the platform and the display.
 */
#include "platform/qt/startup_failure.h"

namespace zp::qt {

namespace {

// The match is a case-sensitive substring test, so it depends on Qt's English wording staying as
// it is.
bool said(const std::vector<std::string>& messages, const std::string& words) {
    for (const std::string& m : messages)
        if (m.find(words) != std::string::npos) return true;
    return false;
}

// The platform Qt names in `Could not find the Qt platform plugin "NAME"`, or "".
std::string missingPlugin(const std::vector<std::string>& messages) {
    const std::string lead = "Could not find the Qt platform plugin \"";
    for (const std::string& m : messages) {
        const size_t at = m.find(lead);
        if (at == std::string::npos) continue;
        const size_t start = at + lead.size();
        const size_t end = m.find('"', start);
        // A name whose closing quote is absent is passed over and the search goes on with the next
        // message.
        if (end != std::string::npos) return m.substr(start, end - start);
    }
    return {};
}

// A prefix test, so variants such as "wayland-egl" count too.
bool isWayland(const std::string& platform) { return platform.rfind("wayland", 0) == 0; }

}  // namespace

std::string startupFailure(const std::vector<std::string>& messages, const std::string& platform,
                           const char* x11Display, const std::string& waylandSocket) {
    const std::string missing = missingPlugin(messages);
    if (!missing.empty()) {
        if (isWayland(missing))
            return "z_palto: Qt's Wayland platform plug-in is not installed (Debian: qt6-wayland)";
        if (missing == "xcb") return "z_palto: Qt's X11 platform plug-in is not installed (Debian: libqt6gui6)";
        return "z_palto: Qt's platform plug-in '" + missing + "' is not installed";
    }
    // A std::string must not be built from a null pointer; an unset and an empty DISPLAY are then
    // treated alike.
    const std::string display = x11Display ? x11Display : "";
    if (platform == "xcb" || said(messages, "could not connect to display")) {
        if (display.empty()) return "z_palto: no X display to connect to (DISPLAY is unset)";
        if (said(messages, "could not connect to display"))
            return "z_palto: the X display " + display + " refused the connection (no X server there, or this user may not use it)";
    }
    if (isWayland(platform) && said(messages, "Failed to create wl_display"))
        return "z_palto: the Wayland compositor " + waylandSocket + " refused the connection";
    // Qt's plug-in is there but would not load (a library it needs is missing, say): its
    // own first word on it is the cause.
    for (const std::string& m : messages)
        if (m.find("Could not load the Qt platform plugin") == std::string::npos && !m.empty())
            return "z_palto: Qt's platform plug-in '" + platform + "' could not start: " + m.substr(0, m.find('\n'));
    return "z_palto: Qt's platform plug-in '" + platform + "' could not start on " +
           (display.empty() ? waylandSocket : display);
}

}  // namespace zp::qt
