#pragma once
#include <windows.h>

#include <string>

namespace zp::win32 {

// A Z_PALTO.SCR copied alone (shared by itself, or put into the system directory) shows the
// pictures it carries as resources. They stand in only when none of the eight picture files
// lies in `directory`: one file missing among the others stays the empty picture.
void carryBundledPicturesWhenAlone(HINSTANCE instance, const std::string& directory);

}  // namespace zp::win32
