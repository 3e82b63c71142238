#pragma once
#include <array>
#include <memory>
#include <string>

#include "settings/further_settings.h"
#include "ui/program.h"

namespace zp {

// The settings dialog: its controls, bound by name to the ids of its description, and
// its variables.
struct Form2 final : Dialog {
    Form2(const DialogDescription& d, DialogHost* host)
        : Dialog(d, host),
          cmd_OK(control("cmd_OK")),
          cmd_Cancel(control("cmd_Cancel")),
          Frame1(control("Frame1")),
          opt_Speed{control("opt_Speed", 0), control("opt_Speed", 1), control("opt_Speed", 2)},
          Frame2(control("Frame2")),
          txt_Pictures(control("txt_Pictures")),
          cmd_Browse(control("cmd_Browse")),
          cmd_Bundled(control("cmd_Bundled")),
          chk_CellsWhole(control("chk_CellsWhole")),
          chk_FitBundled(control("chk_FitBundled")),
          chk_EachScreen(control("chk_EachScreen")) {}

    DialogControl cmd_OK, cmd_Cancel, Frame1;
    std::array<DialogControl, 3> opt_Speed;
    // The pictures' group: where they come from, and how they are shown.
    DialogControl Frame2, txt_Pictures, cmd_Browse, cmd_Bundled, chk_CellsWhole, chk_FitBundled, chk_EachScreen;

    std::string IniPath;
    std::string SpeedCode;
    // The settings after the speed as the file held them, and as the dialog now has them.
    SettingsContent AsRead;
    FurtherSettings Chosen;
};

// The dialog as the session holds it, once loaded (it is made by MakeForm2).
inline Form2& form2(Program& p) { return static_cast<Form2&>(p.dialog()); }
inline const Form2& form2(const Program& p) { return static_cast<const Form2&>(p.dialog()); }

const DialogDescription& Form2_Description();
inline std::unique_ptr<Dialog> MakeForm2(const DialogDescription& d, DialogHost* host) {
    return std::make_unique<Form2>(d, host);
}

}  // namespace zp
