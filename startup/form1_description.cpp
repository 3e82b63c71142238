#include <utility>

#include "startup/form1_events.h"

namespace zp {

namespace {

// Design rectangles in twips; inside Picture1 positions count in pixels (15 twips each).
struct DesignRect { float left, top, width, height; };
constexpr float kTwipsPerDesignPixel = 15;

void describe(FXImageControl& c, DesignRect r, std::initializer_list<std::pair<int, int64_t>> differs) {
    c.setDesignRect(r.left / kTwipsPerDesignPixel, r.top / kTwipsPerDesignPixel,
                    r.width / kTwipsPerDesignPixel, r.height / kTwipsPerDesignPixel);
    // The stored settings shared by all six controls; unlisted ones are zero.
    const std::pair<int, int64_t> common[] = {
        {2, 1}, {4, 1}, {5, 35}, {6, 30}, {7, 20}, {10, 10}, {11, 5}, {15, 0x808080},
        {16, 1}, {23, 0xFFFFFF}, {27, 0xC0C0C0}, {29, 1}, {30, 0x808080}, {31, 0xFFFFFF},
        {32, 1}, {33, 1}, {35, 1},
    };
    for (auto [n, v] : common) setFxSetting(c.settings, n, v);
    for (auto [n, v] : differs) setFxSetting(c.settings, n, v);
}

}  // namespace

// The window as its description creates it: timer stopped at 1000 ms, transition controls
// hidden without a picture at their design rectangles, each with its 37 settings.
void Form1_Description(Form1& f) {
    f.Caption = "Form1";
    f.Width = 8310;
    f.Height = 6555;
    f.Timer1 = Timer(1000);
    f.Picture1 = {6795, 5925};

    describe(f.FXImage_Mask, {2070, 3270, 2925, 1905}, {{10, 0}});
    describe(f.FXImage[0], {120, 210, 3105, 975}, {{5, 39}, {6, 1}, {7, 6}});
    describe(f.FXImage[1], {3570, 120, 3000, 2250}, {{30, 0x000000}});
    describe(f.FXImage[2], {1050, 720, 3405, 2910}, {});
    describe(f.FXImage[3], {720, 2520, 3405, 2910}, {});
    describe(f.FXImage[4], {1830, 2190, 3405, 2910}, {});
    for (int i = 0; i < 5; ++i) f.FXImage[i].index = static_cast<int16_t>(i);
}

}  // namespace zp
