#pragma once
#include "ui/image.h"

namespace zp {

struct SlotSize {
    int width = 0, height = 0;
    bool operator==(const SlotSize&) const = default;
};

// The layout fitted to a screen: the bundled set's proportions (a centre picture of 480 x 300,
// cells of 360 x 270, the frame 5 pixels beyond the block, as drawn for an 800 x 600 screen)
// scaled by min(W / 800, H / 600). The block is twice a cell each way and the framing picture
// covers it with the frame around.
struct FittedSlots {
    double scale = 1;
    SlotSize centre, cell, framing;
    int frame = 5;  // how far the framing picture reaches beyond the block
};
FittedSlots fittedSlots(int screenWidth, int screenHeight);

// How a picture meets its slot: shown whole, centred on black; filling it, cropped about its
// centre; or stretched to it (the framing picture, made for the block).
enum class SlotFit { Whole, Fill, Stretch };

// The picture made into one of exactly `slot`'s size. The empty picture stays empty.
Image fitToSlot(const Image& picture, SlotSize slot, SlotFit fit);

// `picture`'s part (x, y, w, h) scaled to width x height: each output pixel averages the
// source area it covers (weighted by how much of each source pixel it covers), or, where
// the output is larger, interpolates linearly between the nearest source pixels.
Image scaledPart(const Image& picture, double x, double y, double w, double h, int width, int height);

}  // namespace zp
