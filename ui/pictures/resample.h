#pragma once
#include "ui/image.h"
#include "ui/picture_decoder.h"

namespace zp {

// A part of a picture, in picture pixels (fractions allowed): the part that is scaled.
struct SourceWindow {
    double x = 0, y = 0, width = 0, height = 0;
};

// The size a width x height picture takes in `box`: whole, the largest size inside it with
// the picture's proportions (one side the box's); filled, the box. An empty box: as it is.
struct FittedSize {
    int width = 0, height = 0;
};
FittedSize fittedSize(int width, int height, const PictureBox& box);

// The part of a width x height picture that `box` shows: all of it when whole, the middle
// part of the box's proportions when filled.
SourceWindow shownWindow(int width, int height, const PictureBox& box);

// The least scale (at most 1) a width x height picture may be decoded at and still be
// scaled down, never up, to its size in `box`: a decoder that can reduce while decoding
// picks its smallest reduction at or above it.
double leastDecodeScale(int width, int height, const PictureBox& box);

// `window` of `from` scaled to width x height with a Lanczos filter of three lobes,
// widened by the reduction so that nothing aliases, one direction and then the other;
// each channel in 8 bits between the two. A reduction of four or more is first averaged
// over whole blocks of pixels, down to twice the size or more. The empty Image when memory
// runs out.
Image resampled(const Image& from, const SourceWindow& window, int width, int height);

// `from` fitted to `box` (fittedSize, shownWindow): the picture as it is shown there.
Image fittedToBox(const Image& from, const PictureBox& box);

}  // namespace zp
