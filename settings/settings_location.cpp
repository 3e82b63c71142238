#include "settings/settings_location.h"

#include "settings/speed_file.h"
#include "ui/files.h"
#include "ui/program.h"

namespace zp {

SettingsFile chooseSettingsFile(const SettingsSource& source) {
    if (!source.explicitFile.empty()) return {source.explicitFile, "", false};
    const std::string nextToProgram = source.programDirectory + PathSeparator + kIniFileName;
    if (!source.installed) {
        if (source.programDirectoryWritable || source.userDirectory.empty()) return {nextToProgram, "", false};
        return {source.userDirectory + PathSeparator + kIniFileName, nextToProgram, true, true};
    }
    // Without a per-user directory the installed default is all there is; OK then fails
    // on it with a message, as on any file the user may not write.
    if (source.userDirectory.empty()) return {nextToProgram, "", false};
    // The machine's default, where an administrator put one, comes before the installed one.
    const bool machineDefault = !source.machineDefault.empty() && kindOfPath(source.machineDefault) == PathKind::Other;
    return {source.userDirectory + PathSeparator + kIniFileName, machineDefault ? source.machineDefault : nextToProgram,
            true};
}

}  // namespace zp
