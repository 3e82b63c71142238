#pragma once
#include "ui/geometry.h"

namespace zp {

// Where controls report the screen area they change, so only that is recomposed.
class DamageSink {
public:
    virtual ~DamageSink() = default;
    virtual void damage(const Rect& r) = 0;
};

}  // namespace zp
