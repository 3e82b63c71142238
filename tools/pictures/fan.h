#pragma once
#include "tools/pictures/canvas.h"

namespace zp::pictures {

// The centre pair: an open folding fan on black, painted with the sun over waves, and the same
// fan with the moon. Drawing coordinates: kFanWidth x kFanHeight.
inline constexpr int kFanWidth = 480;
inline constexpr int kFanHeight = 300;

enum class FanScene { Sun, Moon, Dusk };

void drawFan(Canvas& canvas, FanScene scene);

}  // namespace zp::pictures
