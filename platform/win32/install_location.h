#pragma once
#include <span>
#include <string>

namespace zp::win32 {

// The name the installer records the program under (the uninstall entry, the directory
// of the per-user settings).
inline constexpr const char* kProductKey = "Z_Palto";

// Whether a copy in `directory` is an installed one, whose settings live per user: the
// directory is one an installer recorded (`installedAt`), or lies in one of the system's
// program directories (`programPlaces`: the Windows directory, Program Files), where a
// saver put by hand counts as installed too. Windows paths compare without regard to case;
// a trailing separator makes no difference.
bool isInstalledCopy(const std::string& directory, std::span<const std::string> installedAt,
                     std::span<const std::string> programPlaces);

}  // namespace zp::win32
