#pragma once
#include "ui/image.h"
#include "ui/picture_decoder.h"

namespace zp {

struct SlotSize {
    int width = 0, height = 0;
    bool operator==(const SlotSize&) const = default;
};

// The layout fitted to a screen: the bundled set's proportions (a centre picture of 480 x 300,
// cells of 360 x 270, the frame 5 pixels beyond the block, as drawn for an 800 x 600 screen)
// scaled by min(W / 800, H / 600). The block is twice a cell each way, and the framing
// picture covers it with the frame around.
struct FittedSlots {
    double scale = 1;
    SlotSize centre, cell, framing;
    int frame = 5;  // how far the framing picture reaches beyond the block
};
FittedSlots fittedSlots(int screenWidth, int screenHeight);

// How a picture meets its slot: shown whole, centred on black, or filling it, cropped about
// its centre (the framing picture, drawn with the block's proportions, fills its slot).
enum class SlotFit { Whole, Fill };

inline PictureBox boxOf(SlotSize slot, SlotFit fit) {
    return {slot.width, slot.height, fit == SlotFit::Fill ? BoxFit::Fill : BoxFit::Whole};
}

// A picture already fitted to a slot's box made the slot's size: centred on black where it
// is smaller (a picture shown whole); as it is when it has the size.
Image onBlack(Image fitted, SlotSize slot);

// The picture made into one of exactly `slot`'s size. The empty picture stays empty.
Image fitToSlot(const Image& picture, SlotSize slot, SlotFit fit);

}  // namespace zp
