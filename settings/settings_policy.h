#pragma once
#include <optional>
#include <string>

#include "settings/further_settings.h"
#include "ui/settings_source.h"

namespace zp {

// The settings an administrator locked, made the program's own. A value the program cannot
// use (a speed other than 0 to 2, a folder that is no absolute path, another screens word)
// locks nothing.
struct LockedSettings {
    std::string speed;                     // "0" to "2", or "" when not locked
    std::optional<std::string> pictures;   // the folder
    std::optional<ScreensChoice> screens;  // Primary or Each
};
LockedSettings lockedSettings(const SettingsPolicy& policy);

// The settings in force: those read, with the locked ones in their place.
FurtherSettings withLocks(FurtherSettings settings, const LockedSettings& locks);

// The settings to write: those chosen, with the locked ones as the file had them, so that a
// lock never becomes the user's own choice.
FurtherSettings withoutLocks(FurtherSettings chosen, const FurtherSettings& asRead, const LockedSettings& locks);

}  // namespace zp
