#pragma once
#include <cstdint>

#include "ui/geometry.h"
#include "ui/image.h"

namespace zp::wayland {

// Frames are composed in logical pixels and shown in buffers of device pixels, `scale120`
// 120ths of a device pixel per logical one (120: 1, 240: 2, 180: 1.5).

// The buffer pixels that show any part of the logical rectangle, within the buffer.
Rect toBufferRect(const Rect& logical, int scale120, int bufferWidth, int bufferHeight);

// Draws the rectangle `r` of a buffer (`out`, `outWidth` pixels a row): each pixel takes the
// frame pixel it lies on (nearest neighbour, so a scaled frame stays sharp); outside the
// frame, or without one, black.
void drawScaled(uint32_t* out, int outWidth, const Rect& r, const Image* frame, int scale120);

}  // namespace zp::wayland
