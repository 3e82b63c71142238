/*
 * Turns the policy's text into typed locks, lays them over the settings read, and takes them out
 * again before anything is written.
 */
#include "settings/settings_policy.h"

#include "ui/files.h"

namespace zp {

LockedSettings lockedSettings(const SettingsPolicy& policy) {
    LockedSettings locks;
    if (policy.speed == "0" || policy.speed == "1" || policy.speed == "2") locks.speed = policy.speed;
    if (!policy.pictures.empty() && (isAbsolutePath(policy.pictures) || policy.pictures == kXScreenSaverPictures))
        locks.pictures = policy.pictures;
    if (policy.screens == "primary") locks.screens = ScreensChoice::Primary;
    if (policy.screens == "each") locks.screens = ScreensChoice::Each;
    return locks;
}

FurtherSettings withLocks(FurtherSettings settings, const LockedSettings& locks) {
    if (locks.pictures) settings.pictures = *locks.pictures;
    if (locks.screens) settings.screens = *locks.screens;
    return settings;
}

FurtherSettings withoutLocks(FurtherSettings chosen, const FurtherSettings& asRead, const LockedSettings& locks) {
    // With pictures locked to /srv/a while the file says /home/b, the chosen settings carry
    // /srv/a; /home/b is put back here.
    if (locks.pictures) chosen.pictures = asRead.pictures;
    if (locks.screens) chosen.screens = asRead.screens;
    return chosen;
}

}  // namespace zp
