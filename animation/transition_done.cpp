#include "animation/animation_events.h"

namespace zp {

// The centre picture goes once the second picture of its cycle is complete.
void FXImage_TransitionDone(Program& p, int16_t Index) {
    auto& Form1 = form1(p);
    if (Index == 0 && Form1.Phase == 3) Form1.FXImage[0].setVisible(false);
}

// The mask, fully drawn, leaves nothing of the block to show.
void FXImage_Mask_TransitionDone(Program& p) {
    auto& FXImage = form1(p).FXImage;
    for (int i = 1; i <= 4; ++i) FXImage[i].setVisible(false);
}

}  // namespace zp
