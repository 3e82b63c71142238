#include "startup/form1_events.h"

namespace zp {

namespace {

void ExitSequence(Program& p) {
    form1(p).Timer1.setEnabled(false);
    p.ShowCursor(1);
    p.End();
}

// X and Y are in the saver window's client pixels, whichever surface reported them, so a
// picture appearing under a resting pointer is no movement.
void MovementCheck(Program& p, float X, float Y) {
    auto& Form1 = form1(p);
    if (Form1.MouseArmed == 0) {
        Form1.LastMouseX = X;
        Form1.LastMouseY = Y;
        Form1.MouseArmed = 1;
    } else if (Form1.LastMouseX != X || Form1.LastMouseY != Y) {
        ExitSequence(p);
    }
}

// A surface's X and Y count from its own corner; turned back into the window's by adding
// the corner in single precision they may not give the reported position again (a
// fraction is lost in a large sum), so the window's position as reported is compared.
void MovementOver(Program& p) { MovementCheck(p, p.Pointer.X, p.Pointer.Y); }

}  // namespace

void Picture1_KeyDown(Program& p, int16_t, int16_t) { ExitSequence(p); }

void Picture1_MouseDown(Program& p, int16_t, int16_t, float, float) { ExitSequence(p); }

void Picture1_MouseMove(Program& p, int16_t, int16_t, float X, float Y) { MovementCheck(p, X, Y); }

void FXImage_MouseMove(Program& p, int16_t, int16_t, int16_t, float, float) { MovementOver(p); }

void FXImage_Mask_MouseMove(Program& p, int16_t, int16_t, float, float) { MovementOver(p); }

void Form1_Unload(Program& p, int16_t&) {
    form1(p).Timer1.setEnabled(false);
    p.ShowCursor(1);
}

}  // namespace zp
