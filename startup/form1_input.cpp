#include "startup/form1_events.h"

namespace zp {

namespace {

void ExitSequence(Program& p) {
    p.Form1.Timer1.setEnabled(false);
    p.ShowCursor(1);
    p.End();
}

// X and Y are in the saver window's client pixels, whichever surface reported them, so a
// picture appearing under a resting pointer is no movement.
void MovementCheck(Program& p, float X, float Y) {
    auto& Form1 = p.Form1;
    if (Form1.MouseArmed == 0) {
        Form1.LastMouseX = X;
        Form1.LastMouseY = Y;
        Form1.MouseArmed = 1;
    } else if (Form1.LastMouseX != X || Form1.LastMouseY != Y) {
        ExitSequence(p);
    }
}

void MovementOver(Program& p, const FXImageControl& surface, float X, float Y) {
    const Rect at = surface.bounds();
    MovementCheck(p, static_cast<float>(at.x) + X, static_cast<float>(at.y) + Y);
}

}  // namespace

void Picture1_KeyDown(Program& p, int16_t, int16_t) { ExitSequence(p); }

void Picture1_MouseDown(Program& p, int16_t, int16_t, float, float) { ExitSequence(p); }

void Picture1_MouseMove(Program& p, int16_t, int16_t, float X, float Y) { MovementCheck(p, X, Y); }

void FXImage_MouseMove(Program& p, int16_t Index, int16_t, int16_t, float X, float Y) {
    MovementOver(p, p.Form1.FXImage[Index], X, Y);
}

void FXImage_Mask_MouseMove(Program& p, int16_t, int16_t, float X, float Y) {
    MovementOver(p, p.Form1.FXImage_Mask, X, Y);
}

void Form1_Unload(Program& p, int16_t&) {
    p.Form1.Timer1.setEnabled(false);
    p.ShowCursor(1);
}

}  // namespace zp
