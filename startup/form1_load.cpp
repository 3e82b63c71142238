#include <string>

#include "settings/settings_location.h"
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
    if (Form1.SpeedCode == "0") {
        Form1.TickInterval = 20000;
    } else if (Form1.SpeedCode == "1") {
        Form1.TickInterval = 10000;
    } else if (Form1.SpeedCode == "2") {
        Form1.TickInterval = 6000;
    } else {
        Form1.TickInterval = 10000;
    }

    ChoosePictures(p);
    LoadPicturesAndLayout(p);
}

}  // namespace zp
