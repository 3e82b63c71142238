#pragma once
#include <string>

#include "ui/settings_source.h"

namespace zp {

// The one rule for every platform:
//  - a file named for this run is read and written, nothing else;
//  - a portable copy reads and writes Z_Palto.ini in its program directory, unless the
//    directory refuses new files: then it keeps the file in the user's directory, reading
//    the one beside it until OK first writes there;
//  - an installed copy reads the user's Z_Palto.ini first, then the machine's default
//    where there is one, else the installed default in the program directory; OK writes
//    the user's file, making its directory.
SettingsFile chooseSettingsFile(const SettingsSource& source);

}  // namespace zp
