#include "platform/posix/process_info.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace zp::qt {

std::optional<unsigned long> parseWindowId(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long id = std::strtoul(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str() || *end != '\0' || id == 0) return std::nullopt;
    return id;
}

CommandLine parseCommandLine(const std::vector<std::string>& args, const char* xscreensaverWindow) {
    CommandLine out;
    if (xscreensaverWindow) out.hostWindow = parseWindowId(xscreensaverWindow);
    std::string joined;
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "-window-id" || args[i] == "--window-id") && i + 1 < args.size()) {
            if (auto id = parseWindowId(args[i + 1])) {
                out.hostWindow = id;
                ++i;
                continue;
            }
        }
        if (!joined.empty()) joined += ' ';
        joined += args[i];
    }
    out.argumentText = joined;
    return out;
}

std::string programDirectory() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) exe = std::filesystem::current_path(ec) / "z_palto";
    std::string dir = exe.parent_path().string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

bool displayAvailable() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY")) return true;
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (!qpa) return false;
    const std::string_view p(qpa);
    return p.starts_with("offscreen") || p.starts_with("vnc") || p.starts_with("linuxfb") ||
           p.starts_with("eglfs") || p.starts_with("minimal");
}

}  // namespace zp::qt
