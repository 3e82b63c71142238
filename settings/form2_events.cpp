#include "settings/form2_events.h"

#include "settings/further_settings.h"
#include "settings/pictures_group.h"
#include "settings/settings_policy.h"
#include "settings/speed_file.h"
#include "ui/files.h"

namespace zp {

void Form2_Load(Program& p) {
    auto& Form2 = form2(p);
    Form2.Show();
    Form2.IniPath = p.App.Settings.path;
    const LockedSettings locks = lockedSettings(p.App.SettingsSource.policy);
    Form2.SpeedCode = locks.speed.empty() ? ReadSpeedCode(p.App.Settings) : locks.speed;
    Form2.AsRead = ReadFurtherSettings(p.App.Settings);
    Form2.Chosen = withLocks(Form2.AsRead.settings, locks);
    ShowPicturesGroup(p);
    // What an administrator locked is shown as it is and cannot be changed.
    for (DialogControl* c : {&Form2.txt_Pictures, &Form2.cmd_Browse, &Form2.cmd_Bundled})
        if (locks.pictures) c->SetEnabled(false);
    if (locks.screens) Form2.chk_EachScreen.SetEnabled(false);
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
    if (!locks.speed.empty()) {
        for (DialogControl& option : Form2.opt_Speed) option.SetEnabled(false);
        Form2.cmd_OK.SetFocus();
    }
}

void opt_Speed_Click(Program& p, int16_t Index) {
    // The index as decimal text with a blank for its sign: " 0", " 1", " 2".
    form2(p).SpeedCode = " " + std::to_string(Index);
}

void cmd_OK_Click(Program& p) {
    auto& Form2 = form2(p);
    // A locked setting stays in the file as the user had it.
    const LockedSettings locks = lockedSettings(p.App.SettingsSource.policy);
    const std::string code = locks.speed.empty() ? Form2.SpeedCode : ReadSpeedCode(p.App.Settings);
    const bool firstRedirected = p.App.Settings.redirected && kindOfPath(p.App.Settings.path) != PathKind::Other;
    const std::string failure = WriteSettings(p.App.Settings, code, withoutLocks(Form2.Chosen, Form2.AsRead.settings, locks),
                                              Form2.AsRead);
    if (failure.empty()) {
        if (firstRedirected)
            p.MsgBox("このプログラムのフォルダには書き込めないため、設定を次の場所に保存しました。\n" + Form2.IniPath,
                     Form2.description.title);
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
