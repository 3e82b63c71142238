#pragma once
#include <span>
#include <vector>

#include "ui/geometry.h"
#include "ui/image.h"

namespace zp {

// The saver's frame shrunk to fit a smaller host window (a preview), as a screen seen from
// afar: the whole layout stays in view, centred, black around it. Each pixel of the fitted
// frame averages the frame pixels it covers; only the parts under the frame's damage are
// computed again.
class FittedFrame {
public:
    FittedFrame(int frameWidth, int frameHeight, int hostWidth, int hostHeight);

    // Brings the fitted frame up to date with `frame`; returns the host rectangles changed.
    std::span<const Rect> update(const Image& frame, std::span<const Rect> damage);
    const Image& image() const { return fitted_; }
    const Rect& area() const { return area_; }  // where the frame lies in the host window

private:
    Rect hostRect(const Rect& frameRect) const;
    int sourceX(int hostX) const;
    int sourceY(int hostY) const;

    int frameWidth_, frameHeight_;
    Image fitted_;
    Rect area_;
    std::vector<Rect> changed_;
};

}  // namespace zp
