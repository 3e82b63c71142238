#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "ui/fximage.h"
#include "ui/picbuf.h"
#include "ui/timer.h"

namespace zp {

// The full-window picture surface: black, first in the tab order, so it has the keys.
struct PictureSurface {
    float Width = 0, Height = 0;
    void setWidth(float w) { Width = w; }
    void setHeight(float h) { Height = h; }
};

// The saver window, its controls and its variables, as the program describes it
// (EventTable::Form1_Description).
struct Form1 {
    // Window properties; Width and Height in twips, like the screen's.
    std::string Caption;
    float Width = 0, Height = 0;
    bool TopMost = false;  // the window setting switched on just before the timer starts

    void setWidth(float w) { Width = w; }
    void setHeight(float h) { Height = h; }

    // Controls.
    Timer Timer1;
    PictureSurface Picture1;
    FXImageControl FXImage_Mask;
    std::array<FXImageControl, 5> FXImage;
    std::array<PicBufControl, 7> PicBuf;
    PicBufControl PicBuf_Mask;

    // Variables.
    int16_t MouseArmed = 0;
    int16_t Phase = 0;
    int16_t TickInterval = 0;
    float LastMouseX = 0, LastMouseY = 0;
    std::string SpeedCode;
};

}  // namespace zp
