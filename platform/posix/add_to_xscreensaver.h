#pragma once
#include <string>
#include <vector>

namespace zp::qt {

// What `z_palto --add-to-xscreensaver` tells the user: one line, and the exit status (0
// when the saver is in the list, added now or before; 1 when the file was left alone).
struct AddOutcome {
    int status = 1;
    std::string message;
};

// Adds the saver's entry (`command`) to the programs in `home`/.xscreensaver, keeping the
// old file as .xscreensaver.before-z_palto (or .2, .3 ... when that name is taken), or makes
// the file from the first of `appDefaults` (XScreenSaver's app-defaults files) that exists.
// While the user has xscreensaver-settings open, which would write its own list back over
// the entry, the file is left alone and the message says to close it first.
AddOutcome addToXScreenSaver(const std::string& home, const std::vector<std::string>& appDefaults,
                             const std::string& command);

// The command the daemon runs: the bare name for the copy installed as `installed` (found on
// the daemon's path and in its hack directory), else the program's own path, quoted for the
// shell where it needs to be.
std::string saverCommand(const std::string& program, const std::string& installed = "/usr/bin/z_palto");

}  // namespace zp::qt
