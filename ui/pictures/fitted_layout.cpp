/*
 * Works out slot sizes for a screen and brings pictures to exactly those sizes. fitToSlot scales
 * through fittedToBox, then onBlack adds whatever black border is left.
 */
#include "ui/pictures/fitted_layout.h"

#include <algorithm>
#include <cmath>

#include "ui/pictures/resample.h"

namespace zp {

FittedSlots fittedSlots(int screenWidth, int screenHeight) {
    FittedSlots s;
    // The smaller ratio keeps the layout within both sides. A 1920 x 1080 screen gives min(2.4,
    // 1.8) = 1.8: cells of 648 x 486, a frame of 9 and a framing picture of 1314 x 990.
    s.scale = std::min(screenWidth / 800.0, screenHeight / 600.0);
    auto scaled = [&](int v) { return std::max(1, static_cast<int>(std::lround(v * s.scale))); };
    s.centre = {scaled(480), scaled(300)};
    s.cell = {scaled(360), scaled(270)};
    s.frame = static_cast<int>(std::lround(5 * s.scale));
    s.framing = {2 * s.cell.width + 2 * s.frame, 2 * s.cell.height + 2 * s.frame};
    return s;
}

Image onBlack(Image fitted, SlotSize slot) {
    if (fitted.width == 0 || (fitted.width == slot.width && fitted.height == slot.height)) return fitted;
    // A picture larger than the slot would be copied outside the rows of out, so the empty picture
    // is returned.
    if (fitted.width > slot.width || fitted.height > slot.height) return {};
    Image out;
    out.width = slot.width;
    out.height = slot.height;
    out.pixels.assign(static_cast<size_t>(slot.width) * slot.height, 0xFF000000u);
    const int left = (slot.width - fitted.width) / 2, top = (slot.height - fitted.height) / 2;
    for (int y = 0; y < fitted.height; ++y)
        std::copy_n(fitted.row(y), fitted.width, out.pixels.data() + static_cast<size_t>(top + y) * slot.width + left);
    return out;
}

Image fitToSlot(const Image& picture, SlotSize slot, SlotFit fit) {
    if (picture.width <= 0 || picture.height <= 0 || slot.width <= 0 || slot.height <= 0) return {};
    return onBlack(fittedToBox(picture, boxOf(slot, fit)), slot);
}

}  // namespace zp
