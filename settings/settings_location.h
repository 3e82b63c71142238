#pragma once
#include <string>

namespace zp {

// What a platform knows about where this copy's settings live.
struct SettingsSource {
    // An installed copy (decided when it was installed, never guessed from write access)
    // keeps its settings per user; a portable copy keeps them next to the program.
    bool installed = false;
    std::string programDirectory;  // the data directory: the portable file, the installed default
    std::string userDirectory;     // the installed copy's per-user directory ("" when unknown)
    std::string explicitFile;      // a settings file named for this run ("" for none)
};

// The settings file the program reads and writes.
struct SettingsFile {
    std::string path;      // read first; the dialog's OK writes it
    std::string fallback;  // read when `path` gives nothing ("" for none)
    bool createDirectory = false;  // OK creates the missing directories of `path`, private
};

// The one rule for every platform:
//  - a file named for this run is read and written, nothing else;
//  - a portable copy reads and writes Z_Palto.ini in its program directory;
//  - an installed copy reads the user's Z_Palto.ini first, then the installed default in
//    the program directory; OK writes the user's file, making its directory.
SettingsFile chooseSettingsFile(const SettingsSource& source);

}  // namespace zp
