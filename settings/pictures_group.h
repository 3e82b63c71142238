#pragma once

#include "settings/form2.h"

namespace zp {

// The dialog's pictures group: it shows Form2.Chosen and changes it; OK writes it.
void ShowPicturesGroup(Program& p);
void cmd_Browse_Click(Program& p);
void cmd_Bundled_Click(Program& p);
void chk_CellsWhole_Click(Program& p);
void chk_FitBundled_Click(Program& p);
void chk_EachScreen_Click(Program& p);

// What the folder field shows for a Pictures setting.
std::string PicturesCaption(const std::string& pictures);

}  // namespace zp
