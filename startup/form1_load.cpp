#include <string>

#include "settings/further_settings.h"
#include "settings/settings_location.h"
#include "settings/settings_policy.h"
#include "settings/speed_file.h"
#include "startup/form1_events.h"

namespace zp {

void Form1_Load(Program& p) {
    auto& Form1 = form1(p);
    p.App.Settings = chooseSettingsFile(p.App.SettingsSource);

    // A second copy ends here, whatever it was asked to do.
    if (p.GetModuleUsage(p.GetModuleHandle("Z_Palto.scr")) >= 2) {
        p.End();
        return;
    }

    const std::string& args = p.App.Command;
    if (args == "/c" || args == "/C" || args == "-c" || args == "-C") {
        p.UnloadSaverWindow();
        p.LoadDialog();
        return;
    }

    Form1.MouseArmed = 0;
    Form1.Phase = 0;
    Form1.SpeedCode = p.App.SpeedForThisRun.empty() ? ReadSpeedCode(p.App.Settings) : p.App.SpeedForThisRun;
    // An administrator's lock holds over the file and the command line alike.
    if (const std::string locked = lockedSettings(p.App.SettingsSource.policy).speed; !locked.empty())
        Form1.SpeedCode = locked;
    if (Form1.SpeedCode == "0") {
        Form1.TickInterval = 20000;
    } else if (Form1.SpeedCode == "1") {
        Form1.TickInterval = 10000;
    } else if (Form1.SpeedCode == "2") {
        Form1.TickInterval = 6000;
    } else {
        Form1.TickInterval = 10000;
    }

    Form1.Screens = ScreensChosen(p);

    ChoosePictures(p);
    LoadPicturesAndLayout(p);
}

// This run's choice, else the settings file's: with the bundled pictures the monitors
// besides the primary one stay black, with a picture folder each has a cycle of its own.
ScreenCycles ScreensChosen(const Program& p) {
    const LockedSettings locks = lockedSettings(p.App.SettingsSource.policy);
    if (locks.screens) return *locks.screens == ScreensChoice::Each ? ScreenCycles::Staggered : ScreenCycles::PrimaryOnly;
    const std::string& choice = p.App.ScreensForThisRun;
    if (choice == "each") return ScreenCycles::Staggered;
    if (choice == "each-in-step") return ScreenCycles::InStep;
    if (choice == "primary") return ScreenCycles::PrimaryOnly;
    const FurtherSettings kept = withLocks(ReadFurtherSettings(p.App.Settings).settings, locks);
    switch (kept.screens) {
        case ScreensChoice::Each: return ScreenCycles::Staggered;
        case ScreensChoice::Primary: return ScreenCycles::PrimaryOnly;
        case ScreensChoice::Default: break;
    }
    // A folder for this run counts as the file's does (as ChoosePictures takes it).
    const std::string& pictures =
        p.App.PicturesForThisRun.empty() || locks.pictures ? kept.pictures : p.App.PicturesForThisRun;
    return pictures.empty() ? ScreenCycles::PrimaryOnly : ScreenCycles::Staggered;
}

}  // namespace zp
