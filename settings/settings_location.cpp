#include "settings/settings_location.h"

#include "settings/speed_file.h"
#include "ui/program.h"

namespace zp {

SettingsFile chooseSettingsFile(const SettingsSource& source) {
    if (!source.explicitFile.empty()) return {source.explicitFile, "", false};
    const std::string nextToProgram = source.programDirectory + PathSeparator + kIniFileName;
    if (!source.installed) return {nextToProgram, "", false};
    // Without a per-user directory the installed default is all there is; OK then fails
    // on it with a message, as on any file the user may not write.
    if (source.userDirectory.empty()) return {nextToProgram, "", false};
    return {source.userDirectory + PathSeparator + kIniFileName, nextToProgram, true};
}

}  // namespace zp
