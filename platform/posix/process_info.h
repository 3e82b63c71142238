#pragma once
#include <optional>
#include <string>
#include <vector>

namespace zp::qt {

// What the command line asks of this platform, apart from the argument text the program
// reads: an XScreenSaver-style window to draw into ("-window-id ID", or the
// XSCREENSAVER_WINDOW environment variable).
struct CommandLine {
    std::string argumentText;          // the remaining arguments joined by single blanks
    std::optional<unsigned long> hostWindow;
};

CommandLine parseCommandLine(const std::vector<std::string>& args, const char* xscreensaverWindow);

// A window id as X tools write it: decimal, or hexadecimal with 0x.
std::optional<unsigned long> parseWindowId(const std::string& text);

// The directory of the running program file, symbolic links resolved, without a trailing
// separator; the data files lie next to it.
std::string programDirectory();

// Whether a display server is named in the environment (DISPLAY or WAYLAND_DISPLAY), or a
// display-less Qt platform was chosen on purpose (QT_QPA_PLATFORM=offscreen, ...).
bool displayAvailable();

}  // namespace zp::qt
