/*
 * Declares the handlers that step the picture cycle, with its fixed pause in milliseconds.
 */
#pragma once
#include <cstdint>

#include "startup/form1.h"

namespace zp {

inline constexpr int32_t PauseInterval = 2000;

void Timer1_Timer(Program& p);
void FXImage_TransitionDone(Program& p, int16_t Index);
void FXImage_Mask_TransitionDone(Program& p);

}  // namespace zp
