#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/display_choice.h"

namespace zp::qt {

// What the command line asks of this run.
struct CommandLine {
    std::string argumentText;  // what the program reads: the configure switch as given, or ""
    std::optional<unsigned long> hostWindow;  // XScreenSaver's window to draw into
    std::string speed;         // "0", "1" or "2" for this run; "" to read the settings file
    std::string settingsFile;  // another settings file; "" for the usual one
    std::string pictures;      // a picture folder (absolute) or "xscreensaver" for this run; "" for none
    std::optional<WindowSystem> windowSystem;  // forced by --wayland or --x11
    std::string outputName;    // the Wayland output the pictures play on; "" for the first
    bool addToXScreenSaver = false;  // add the saver to ~/.xscreensaver and end
    std::string screens;       // "primary", "each" or "each-in-step" for this run; "" as the settings say
};

// The outcome of reading the arguments: run, or print a text and end with a status. Help
// and the version go to stdout with status 0; a mistake is one line saying what is wrong,
// then one pointing to --help, for stderr with status 2.
struct ParsedCommandLine {
    enum class Outcome { Run, PrintAndExit, FailAndExit };
    Outcome outcome = Outcome::Run;
    CommandLine commandLine;
    std::string text;
};

// `args` without the program's name; `xscreensaverWindow` is XSCREENSAVER_WINDOW (or null).
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args, const char* xscreensaverWindow);

// A window id as X tools write it: decimal, or hexadecimal with 0x; never 0.
std::optional<unsigned long> parseWindowId(const std::string& text);

}  // namespace zp::qt
