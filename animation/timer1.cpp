/*
 * Runs the picture cycle as a state machine: Phase, kept in the form between ticks, picks which
 * control is shown or given a picture. The transition-done handlers then hide what has been
 * covered, one of them by testing for the same Phase.
 */
#include "animation/animation_events.h"

namespace zp {

// One step of the 14-step cycle per tick; each step ends by setting the delay to the next.
void Timer1_Timer(Program& p) {
    auto& Form1 = form1(p);
    auto& FXImage = Form1.FXImage;
    auto& PicBuf = Form1.PicBuf;

    Form1.Phase = static_cast<int16_t>(Form1.Phase + 1);
    switch (Form1.Phase) {
        case 1:
            Form1.FXImage_Mask.setVisible(false);
            FXImage[0].setVisible(true);
            FXImage[0].setPicture(PicBuf[0].Picture());
            Form1.Timer1.setInterval(Form1.TickInterval);
            break;
        case 3:
            // Control 0 is reused, so picture 5 replaces picture 0 in place.
            FXImage[0].setPicture(PicBuf[5].Picture());
            Form1.Timer1.setInterval(PauseInterval);
            break;
        case 5:
        case 7:
        case 9:
        case 11: {
            const int cell = (Form1.Phase - 3) / 2;  // 5 -> 1, 7 -> 2, 9 -> 3, 11 -> 4
            FXImage[cell].setVisible(true);
            FXImage[cell].setPicture(PicBuf[cell].Picture());
            Form1.Timer1.setInterval(Form1.TickInterval);
            break;
        }
        case 13:
            Form1.FXImage_Mask.setVisible(true);
            Form1.FXImage_Mask.setPicture(Form1.PicBuf_Mask.Picture());
            Form1.Timer1.setInterval(PauseInterval);
            break;
        case 14:
            // Phase is raised before the switch, so zero makes the next tick step 1.
            Form1.Phase = 0;
            // A folder's photographs: the buffers take the next cycle's.
            if (!Form1.PictureFolder.empty()) p.NextPictures();
            Form1.Timer1.setInterval(PauseInterval);
            break;
        default:
            // Even steps 2 to 12 only wait. Nine pauses and five TickIntervals of 6000 make a
            // cycle of 48000 ms.
            Form1.Timer1.setInterval(PauseInterval);
            break;
    }
}

}  // namespace zp
