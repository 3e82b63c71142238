#pragma once
#include "ui/geometry.h"

namespace zp {

// Where controls report the screen area they change, so only that is recomposed.
class DamageSink {
public:
    virtual ~DamageSink() = default;
    virtual void damage(const Rect& r) = 0;
};

// A surface input can land on: the full-window picture surface or a transition control.
enum class SurfaceKind { Picture1, FXImage, FXImageMask };

}  // namespace zp
