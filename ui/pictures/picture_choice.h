#pragma once
#include <string>
#include <string_view>

namespace zp {

// The word that names, instead of a folder, the one XScreenSaver's settings name.
inline constexpr std::string_view kXScreenSaverFolder = "xscreensaver";

// The folder of photographs a choice names: a folder as it stands, or for "xscreensaver" the
// imageDirectory of the user's ~/.xscreensaver ("" when it names none, with one line on
// stderr: the saver's own pictures then show).
std::string pictureFolderFor(const std::string& choice);

// The imageDirectory line of an ~/.xscreensaver file's text, a leading ~ taken as `home`;
// "" when there is none, it is empty, or it names no local folder (a web address).
std::string imageDirectoryOf(std::string_view settingsText, const std::string& home);

}  // namespace zp
