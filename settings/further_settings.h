#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/settings_source.h"

namespace zp {

// The settings after the speed digit's line: each a line `Name=value` (UTF-8, ended by
// CR LF), written only when it is not the default, so a file without them is the digit and
// CR LF alone, and a copy that reads only the first character still finds the speed.

// Pictures=xscreensaver: the folder XScreenSaver's own settings name (imageDirectory).
inline constexpr const char* kXScreenSaverPictures = "xscreensaver";

enum class ScreensChoice {
    Default,  // the bundled set on the primary screen, a picture folder on each screen
    Primary,  // Screens=primary
    Each,     // Screens=each: every screen its own cycle
};

struct FurtherSettings {
    std::string pictures;      // Pictures=: "" for the bundled pictures, an absolute folder,
                               // or kXScreenSaverPictures
    bool cellsWhole = false;   // Cells=whole: a folder's cells shown whole, not filled
    bool fitToScreen = false;  // Fit=screen: the bundled set fitted to the screen
    ScreensChoice screens = ScreensChoice::Default;  // Screens=

    bool operator==(const FurtherSettings&) const = default;
};

// A line of the file that the reader did not use: a setting this copy does not know, a
// comment, a malformed line, or a known setting whose value it could not take. Kept byte
// for byte, line end included, and written back after the known settings.
struct KeptLine {
    std::string key;    // the text before '=', "" when there is none
    std::string bytes;  // the whole line as it stood, with its own line end (if any)
};

// What a reading of the file gave: the settings, and what it keeps for the next write.
struct SettingsContent {
    FurtherSettings settings;
    std::vector<KeptLine> kept;
    bool tooLarge = false;  // over kMaxSettingsFileBytes: only the speed is read, and OK
                            // replaces the file whole, as it does without further settings
};

inline constexpr int64_t kMaxSettingsFileBytes = 1 << 20;

// The further settings in a file's bytes (the first line, the speed's, is skipped). Each
// line left unused for a fault, not merely unknown, adds one text to `problems`.
SettingsContent parseFurtherSettings(std::string_view fileBytes, std::vector<std::string>& problems);

// The file's text for a write: the speed code without the blanks around it and CR LF, the
// chosen settings that are not at their defaults, in a fixed order, then the lines kept from
// the reading. A kept line for a known setting goes once that setting was changed from what
// the reading gave, so the choice made in the dialog is the one the next reading finds.
std::string settingsFileText(std::string_view code, const FurtherSettings& chosen, const SettingsContent& read);

// The further settings of the file chosen for this copy (the one its speed is read from);
// each fault found gives one line on stderr, once in a run however often it is read. A
// missing file gives the defaults.
SettingsContent ReadFurtherSettings(const SettingsFile& file);

// OK's write: the whole file replaced at once (see settingsFileText), after making the
// file's private directory where the copy keeps settings per user. "" on success, else the
// reason; the old file is then untouched.
std::string WriteSettings(const SettingsFile& file, const std::string& code, const FurtherSettings& chosen,
                          const SettingsContent& read);

}  // namespace zp
