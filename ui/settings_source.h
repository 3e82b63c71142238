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

// The settings file a program reads and writes, as its own rule picks it from a source.
struct SettingsFile {
    std::string path;      // read first; the dialog's OK writes it
    std::string fallback;  // read when `path` gives nothing ("" for none)
    bool createDirectory = false;  // OK creates the missing directories of `path`, private
};

}  // namespace zp
