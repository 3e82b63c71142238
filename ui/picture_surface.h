#pragma once

namespace zp {

// A picture surface: black, with a size in twips. The transition controls sit inside it,
// so it lies beneath them all; it takes the keys and the input that no control over it takes.
struct PictureSurface {
    float Width = 0, Height = 0;
    void setWidth(float w) { Width = w; }
    void setHeight(float h) { Height = h; }
};

}  // namespace zp
