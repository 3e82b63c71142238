/*
 * Works out directories and display availability from /proc, the environment and the password
 * database, afresh at each call. Failed lookups yield fallbacks or empty results rather than file
 * system exceptions. installedDataDirectory starts from what programDirectory finds.
 */
#include "platform/posix/process_info.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace zp::qt {

std::string programDirectory() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without /proc the working directory stands in; the file name is appended only for
    // parent_path to strip again.
    if (ec || exe.empty()) exe = std::filesystem::current_path(ec) / "z_palto";
    std::string dir = exe.parent_path().string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::optional<std::string> installedDataDirectory(const std::string& fromProgram, const std::string& marker) {
    std::error_code ec;
    // Normalized as text alone: from /usr/bin, a fromProgram of ../share/x gives /usr/share/x.
    const std::filesystem::path dir = (std::filesystem::path(programDirectory()) / fromProgram).lexically_normal();
    if (!std::filesystem::is_regular_file(dir / marker, ec)) return std::nullopt;
    std::string text = dir.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string userSettingsDirectory() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') return std::string(config) + "/z_palto";
    const char* home = std::getenv("HOME");
    std::string base = home && *home == '/' ? home : "";
    if (base.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') base = pw->pw_dir;
    }
    if (base.empty()) return "";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // A base of / would otherwise give //.config/z_palto.
    return (base == "/" ? "" : base) + "/.config/z_palto";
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
    // Compared by prefix, since Qt lets options follow the platform name after a colon, as in
    // vnc:size=800x600.
    return p.starts_with("offscreen") || p.starts_with("vnc") || p.starts_with("linuxfb") ||
           p.starts_with("eglfs") || p.starts_with("minimal");
}

}  // namespace zp::qt
