#pragma once
#include <string>

#include "settings/settings_location.h"

namespace zp {

// The settings file: the speed digit, then CR LF; only its first character counts.
inline constexpr const char* kIniFileName = "Z_Palto.ini";

// The file's first character as a one-character text. A missing, unreadable or empty file
// reads as "1", the normal speed, so a fresh install runs and its dialog can create the file.
std::string ReadSpeedCode(const std::string& path);

// Writes the code, without the blanks around it, followed by CR LF, replacing the file
// whole. Returns "" on success, else the reason it failed; the old file is then untouched.
std::string WriteSpeedCode(const std::string& path, const std::string& code);

// The same on the file chosen for this copy, falling back to its default. (The dialog's OK
// writes it with WriteSettings, which keeps the lines after the speed.)
std::string ReadSpeedCode(const SettingsFile& file);

}  // namespace zp
