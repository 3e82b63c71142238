/*
 * Cuts a rectangle out of a picture that may itself hold only a part; the result reports the
 * whole's size but stores just the part's pixels.
 */
#include <algorithm>
#include <cstring>

#include "ui/band_pool.h"
#include "ui/image.h"

namespace zp {

Image keptPartOf(const Image& whole, const Rect& asked) {
    const Rect part = intersect(asked, whole.keptPart());
    Image out;
    out.width = whole.width;
    out.height = whole.height;
    out.partial = true;
    out.kept = part;
    if (part.empty()) {
        out.kept = {};
        return out;
    }
    out.pixels.resize(static_cast<size_t>(part.w) * part.h);
    // y counts from the part's top, so part.y is added on the source side only.
    shareOut(part.h, int64_t{part.w} * part.h, [&](int) { return int64_t{part.w}; }, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(out.pixels.data() + static_cast<size_t>(y) * part.w, whole.at(part.x, part.y + y),
                        static_cast<size_t>(part.w) * sizeof(uint32_t));
    });
    return out;
}

}  // namespace zp
