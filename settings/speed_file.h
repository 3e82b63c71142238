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

// The same on the file chosen for this copy: reading falls back to its default, writing
// first makes the file's private directory where the copy keeps settings per user.
std::string ReadSpeedCode(const SettingsFile& file);
std::string WriteSpeedCode(const SettingsFile& file, const std::string& code);

}  // namespace zp
