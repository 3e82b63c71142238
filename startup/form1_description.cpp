#include <utility>

#include "startup/form1.h"

namespace zp {

namespace {

// Design rectangles in twips; inside Picture1 positions count in pixels (15 twips each).
struct DesignRect { float left, top, width, height; };
constexpr float kTwipsPerDesignPixel = 15;

using K = WindowControlKind;

// A transition control at its design rectangle, hidden without a picture, on its layer of
// the stacking order, with its 37 stored settings.
WindowControlDescription transition(const char* name, int16_t index, DesignRect r, int layer,
                                    std::initializer_list<std::pair<int, int64_t>> differs) {
    WindowControlDescription c{K::TransitionControl, name, index};
    c.left = r.left / kTwipsPerDesignPixel;
    c.top = r.top / kTwipsPerDesignPixel;
    c.width = r.width / kTwipsPerDesignPixel;
    c.height = r.height / kTwipsPerDesignPixel;
    c.layer = layer;
    // The stored settings shared by all six controls; unlisted ones are zero.
    const std::pair<int, int64_t> common[] = {
        {2, 1}, {4, 1}, {5, 35}, {6, 30}, {7, 20}, {10, 10}, {11, 5}, {15, 0x808080},
        {16, 1}, {23, 0xFFFFFF}, {27, 0xC0C0C0}, {29, 1}, {30, 0x808080}, {31, 0xFFFFFF},
        {32, 1}, {33, 1}, {35, 1},
    };
    for (auto [n, v] : common) setFxSetting(c.settings, n, v);
    for (auto [n, v] : differs) setFxSetting(c.settings, n, v);
    return c;
}

// A picture buffer and the control that shows its picture (none: its size alone is used).
WindowControlDescription buffer(const char* name, int16_t index, bool laysOut, const char* shownBy, int16_t shownByIndex) {
    WindowControlDescription c{K::PictureBuffer, name, index};
    c.laysOut = laysOut;
    if (shownBy) {
        c.shownBy = shownBy;
        c.shownByIndex = shownByIndex;
    } else {
        c.sizeOnly = true;
    }
    return c;
}

}  // namespace

// The window as designed: the timer stopped at 1000 ms, the picture surface over the whole
// window, the six transition controls (the centre lowest, the mask on top), and the eight
// picture buffers, of which pictures 0 and 1 give the layout its sizes. The centre shows
// pictures 0 and 5, each cell its own, the mask the framing picture; picture 6 no control.
const WindowDescription& Form1_Description() {
    static const WindowDescription d = [] {
        WindowDescription f{"Form1", "Form1", 8310, 6555, {}};
        WindowControlDescription timer{K::Timer, "Timer1"};
        timer.interval = 1000;
        WindowControlDescription picture{K::PictureSurface, "Picture1"};
        picture.width = 6795;
        picture.height = 5925;
        f.controls = {
            timer,
            picture,
            transition("FXImage_Mask", -1, {2070, 3270, 2925, 1905}, 5, {{10, 0}}),
            transition("FXImage", 0, {120, 210, 3105, 975}, 0, {{5, 39}, {6, 1}, {7, 6}}),
            transition("FXImage", 1, {3570, 120, 3000, 2250}, 1, {{30, 0x000000}}),
            transition("FXImage", 2, {1050, 720, 3405, 2910}, 4, {}),
            transition("FXImage", 3, {720, 2520, 3405, 2910}, 2, {}),
            transition("FXImage", 4, {1830, 2190, 3405, 2910}, 3, {}),
        };
        for (int16_t n = 0; n < 7; ++n) {
            const int16_t shownBy = n == 5 ? 0 : n;
            f.controls.push_back(buffer("PicBuf", n, n <= 1, n == 6 ? nullptr : "FXImage", shownBy));
        }
        f.controls.push_back(buffer("PicBuf_Mask", -1, false, "FXImage_Mask", -1));
        return f;
    }();
    return d;
}

}  // namespace zp
