#pragma once
#include <string>
#include <string_view>

namespace zp::qt {

// The `programs:` resource of XScreenSaver's per-user settings (~/.xscreensaver): the hacks
// the daemon cycles through, one a line, each line of the value ended by `\n` and the
// physical lines joined by a backslash at their end. These functions edit the text only;
// add_to_xscreensaver.h reads and writes the file.

struct ProgramsEdit {
    enum class Outcome {
        Added,         // `text` is the new file
        AlreadyThere,  // the file names the saver already (`existing` is its entry)
        Refused,       // the file cannot be edited safely; `reason` says why
    };
    Outcome outcome = Outcome::Refused;
    std::string text;
    std::string existing;  // the entry as it stands, for AlreadyThere
    bool disabled = false;  // that entry is there but unticked (a leading '-')
    std::string reason;
};

// `file` with the saver's entry (`command`, e.g. "z_palto --root") added as the last of its
// programs; every other byte stays as it was, but for the backslash the old last line of
// the list needs to go on. A file without a `programs:` resource gets XScreenSaver's
// default list (the `*programs:` resource of `appDefaults`, its app-defaults file) with the
// saver's entry after it, at its end; without that default list it is refused, since a
// list of the saver alone would drop every hack the daemon runs today. An empty `file`
// (none yet) is made the same way, with a heading.
ProgramsEdit addProgram(std::string_view file, std::string_view appDefaults, std::string_view command);

// The line for the saver in a `programs:` list, laid out as xscreensaver-settings writes its
// entries, without the line's end: `\t\t     "Z_Palto" \t<command>\t...    \n`.
std::string programsLine(std::string_view command);

}  // namespace zp::qt
