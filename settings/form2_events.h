#pragma once
#include <cstdint>

#include "ui/program.h"

namespace zp {

const DialogDescription& Form2_Description();
void Form2_Bind(Form2& f, DialogHost* host);  // the named controls to their ids

void Form2_Load(Program& p);
void opt_Speed_Click(Program& p, int16_t Index);
void cmd_OK_Click(Program& p);
void cmd_Cancel_Click(Program& p);

}  // namespace zp
