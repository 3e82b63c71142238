#pragma once
#include "tools/pictures/canvas.h"

namespace zp::pictures {

// The block's scene: a snow-capped peak over the sea, a shrine gate in the water, pines on a
// headland. By day the sun is up and cranes fly; by night the moon, stars and a boat's lantern.
// Drawing coordinates: the block's own pixels, kBlockWidth x kBlockHeight; the scene runs on
// a little past every edge, so a canvas that frames the block is filled too.
inline constexpr int kBlockWidth = 720;
inline constexpr int kBlockHeight = 540;

enum class TimeOfDay { Day, Night };

void drawLandscape(Canvas& canvas, TimeOfDay when);

// A gold-and-lacquer frame, `width` deep, inside the edges of the rectangle given in drawing
// coordinates.
void drawFrame(Canvas& canvas, float left, float top, float right, float bottom, float width);

}  // namespace zp::pictures
