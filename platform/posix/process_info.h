#pragma once
#include <optional>
#include <string>

namespace zp::qt {

// The directory of the running program file, symbolic links resolved, without a trailing
// separator; the data files lie next to it.
std::string programDirectory();

// An installed copy's data directory (pictures and the default settings), found from the
// program file's directory by the relative path `fromProgram` and marked as installed by
// the file `marker` that only the install rules put there; nothing for a portable copy.
std::optional<std::string> installedDataDirectory(const std::string& fromProgram, const std::string& marker);

// The per-user settings directory: $XDG_CONFIG_HOME/z_palto, or ~/.config/z_palto when
// that is unset or not absolute; "" when there is no home either.
std::string userSettingsDirectory();

// Whether a display server is named in the environment (DISPLAY or WAYLAND_DISPLAY), or a
// display-less Qt platform was chosen on purpose (QT_QPA_PLATFORM=offscreen, ...).
bool displayAvailable();

}  // namespace zp::qt
