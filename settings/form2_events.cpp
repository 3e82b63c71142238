#include "settings/form2_events.h"

#include "settings/further_settings.h"
#include "settings/pictures_group.h"
#include "settings/speed_file.h"

namespace zp {

void Form2_Load(Program& p) {
    auto& Form2 = form2(p);
    Form2.Show();
    Form2.IniPath = p.App.Settings.path;
    Form2.SpeedCode = ReadSpeedCode(p.App.Settings);
    Form2.AsRead = ReadFurtherSettings(p.App.Settings);
    Form2.Chosen = Form2.AsRead.settings;
    ShowPicturesGroup(p);
    // Giving an option the focus selects it and runs its click.
    if (Form2.SpeedCode == "0") {
        Form2.opt_Speed[0].SetFocus();
    } else if (Form2.SpeedCode == "1") {
        Form2.opt_Speed[1].SetFocus();
    } else if (Form2.SpeedCode == "2") {
        Form2.opt_Speed[2].SetFocus();
    } else {
        Form2.SpeedCode = "1";
        Form2.opt_Speed[1].SetFocus();
    }
}

void opt_Speed_Click(Program& p, int16_t Index) {
    // The index as decimal text with a blank for its sign: " 0", " 1", " 2".
    form2(p).SpeedCode = " " + std::to_string(Index);
}

void cmd_OK_Click(Program& p) {
    auto& Form2 = form2(p);
    const std::string failure = WriteSettings(p.App.Settings, Form2.SpeedCode, Form2.Chosen, Form2.AsRead);
    if (failure.empty()) {
        p.End();
        return;
    }
    p.MsgBox("設定を保存できませんでした。\n" + Form2.IniPath + "\n" + failure, Form2.description.title);
    p.End(1);  // whoever opened the settings learns that they were not saved
}

void cmd_Cancel_Click(Program& p) {
    p.End();
}

}  // namespace zp
