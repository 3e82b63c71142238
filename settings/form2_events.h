/*
 * Handlers for the settings dialog's loading, speed options and closing buttons.
 */
#pragma once
#include <cstdint>

#include "settings/form2.h"

namespace zp {

void Form2_Load(Program& p);
void opt_Speed_Click(Program& p, int16_t Index);
void cmd_OK_Click(Program& p);
void cmd_Cancel_Click(Program& p);

}  // namespace zp
