/*
 * Fills the picture buffers, then centres the transition controls on the screen. Loading ends in
 * the resize routine, which can also run alone, as it uses the sizes the buffers have by then and
 * leaves timer and cursor as they are.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "startup/form1_events.h"

namespace zp {

namespace {
// To the nearest whole number, exact halves to the even one, held to 16 bits.
int16_t roundToInt16(double v) {
    // Held before the cast, since converting a double beyond 16 bits is undefined. By default 2.5
    // gives 2, 3.5 gives 4.
    return static_cast<int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}
}  // namespace

void LoadPicturesAndLayout(Program& p) {
    auto& Form1 = form1(p);
    auto& PicBuf = Form1.PicBuf;

    if (!Form1.PictureFolder.empty() || Form1.FitScreen) {
        LoadFittedPictures(p);
    } else {
        for (int n = 0; n <= 6; ++n)
            PicBuf[n].setImageHandle(p.imkLoad(p.App.Path + PathSeparator + "Z_Palto" + std::to_string(n) + ".dat", 0, 4));
        Form1.PicBuf_Mask.setImageHandle(p.imkLoad(p.App.Path + PathSeparator + "Z_PaltoM.dat", 0, 4));
    }

    // Must follow the loading: the layout needs the sizes of buffers 0 and 1, and fitted loading
    // also sets Frame.
    Form1_Resize(p);

    Form1.TopMost = true;
    Form1.Timer1.setEnabled(true);
    p.ShowCursor(0);
}

void Form1_Resize(Program& p) {
    auto& Form1 = form1(p);
    auto& PicBuf = Form1.PicBuf;
    auto& FXImage = Form1.FXImage;

    Form1.setHeight(p.Screen.Height);
    Form1.setWidth(p.Screen.Width);
    Form1.Picture1.setHeight(Form1.Height);
    Form1.Picture1.setWidth(Form1.Width);

    const int16_t W = roundToInt16(p.Screen.Width / p.Screen.TwipsPerPixelX);
    const int16_t H = roundToInt16(p.Screen.Height / p.Screen.TwipsPerPixelY);
    const float w0 = PicBuf[0].Width(), h0 = PicBuf[0].Height();
    const float w1 = PicBuf[1].Width(), h1 = PicBuf[1].Height();
    // With W 640 and cells 200 wide, GL is 120: columns start at 120 and 320, and a Frame of 5
    // puts the mask at 115. A block wider than the screen gives a negative GL.
    const int16_t GL = roundToInt16((W - 2.0 * w1) / 2.0);
    const int16_t GT = roundToInt16((H - 2.0 * h1) / 2.0);

    FXImage[0].setLeft((W - w0) / 2);
    FXImage[0].setTop((H - h0) / 2);
    FXImage[1].setLeft(GL);
    FXImage[1].setTop(GT);
    FXImage[2].setLeft(GL + w1);
    FXImage[2].setTop(GT);
    FXImage[3].setLeft(GL);
    FXImage[3].setTop(GT + h1);
    FXImage[4].setLeft(GL + w1);
    FXImage[4].setTop(GT + h1);
    Form1.FXImage_Mask.setLeft(static_cast<int16_t>(GL - Form1.Frame));
    Form1.FXImage_Mask.setTop(static_cast<int16_t>(GT - Form1.Frame));
}

}  // namespace zp
