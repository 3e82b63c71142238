#include "animation/animation_events.h"
#include "settings/form2_events.h"
#include "startup/form1_events.h"

namespace zp {

const EventTable& ProgramEvents() {
    static const EventTable table = [] {
        EventTable t;
        t.Form1_Load = Form1_Load;
        t.Form1_Unload = Form1_Unload;
        t.Form1_Resize = Form1_Resize;
        t.Picture1_KeyDown = Picture1_KeyDown;
        t.Picture1_MouseDown = Picture1_MouseDown;
        t.Picture1_MouseMove = Picture1_MouseMove;
        t.FXImage_MouseMove = FXImage_MouseMove;
        t.FXImage_Mask_MouseMove = FXImage_Mask_MouseMove;
        t.Timer1_Timer = Timer1_Timer;
        t.FXImage_TransitionDone = FXImage_TransitionDone;
        t.FXImage_Mask_TransitionDone = FXImage_Mask_TransitionDone;
        t.Form2_Load = Form2_Load;
        t.opt_Speed_Click = opt_Speed_Click;
        t.cmd_OK_Click = cmd_OK_Click;
        t.cmd_Cancel_Click = cmd_Cancel_Click;
        t.Form2_Description = Form2_Description;
        return t;
    }();
    return table;
}

}  // namespace zp
