#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "ui/fximage.h"
#include "ui/image.h"
#include "ui/surface.h"

namespace zp {

// The saver window's frame: black (the window and Picture1), then the transition controls
// from the bottom of the stacking order up. Only damaged rectangles are recomposed.
class Compositor : public DamageSink {
public:
    void resize(int width, int height);
    void damage(const Rect& r) override;
    bool dirty() const { return !damage_.empty(); }

    // Recomposes the damaged rectangles at time t and returns them; the damage is cleared.
    std::vector<Rect> compose(std::span<const FXImageControl* const> bottomToTop, int64_t t);

    const Image& frame() const { return frame_; }

private:
    static constexpr size_t kMaxRects = 8;
    Image frame_;
    std::vector<Rect> damage_;
};

}  // namespace zp
