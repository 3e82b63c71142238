#pragma once
#include <utility>
#include <vector>

#include "ui/image.h"

namespace zp {

// Pictures shrunk for a saver window shown smaller than the screen (a preview), which then
// composes at its own size: each pixel averages the picture pixels it covers. Each picture
// is shrunk once, when first shown, and kept while the picture itself is held elsewhere.
class PictureScaler {
public:
    explicit PictureScaler(double scale) : scale_(scale) {}
    double scale() const { return scale_; }
    // The picture at the scale; the empty picture as it is.
    Picture scaled(const Picture& picture);

private:
    double scale_;
    std::vector<std::pair<Picture, Picture>> made_;  // the pictures, and their shrunk copies
};

}  // namespace zp
