/*
 * Gives each described control whose name and index match a member of the form its host and id;
 * other controls are passed over.
 */
#include "ui/form2.h"

namespace zp {

void bindForm2(Form2& f, DialogHost* host) {
    f.host = host;
    for (const auto& c : f.description.controls) {
        DialogControl* slot = nullptr;
        if (c.name == "cmd_OK") slot = &f.cmd_OK;
        else if (c.name == "cmd_Cancel") slot = &f.cmd_Cancel;
        else if (c.name == "Frame1") slot = &f.Frame1;
        else if (c.name == "opt_Speed" && c.index >= 0 && c.index < 3) slot = &f.opt_Speed[c.index];
        if (slot) *slot = {host, c.id};
    }
}

}  // namespace zp
