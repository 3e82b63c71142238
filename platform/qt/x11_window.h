#pragma once
#include <QPointF>
#include <QRect>
#include <optional>

namespace zp::qt {

// The geometry of an X window given by its id, in logical pixels; an invalid rectangle
// when there is no such window or the display is not X.
QRect x11WindowGeometry(unsigned long window);

// Gives a window a black background of the X server's own, so it shows black from the
// moment it is mapped, before the first frame is painted.
void x11SetBlackBackground(unsigned long window);

// Where the pointer is on the screen, in logical pixels as Qt's events give them.
std::optional<QPointF> x11PointerPosition();

}  // namespace zp::qt
