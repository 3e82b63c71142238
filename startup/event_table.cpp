/*
 * Ties the saver's event handlers, window descriptions and dialog binding into one table of
 * callables. Code that holds the table can run the program through its entries without naming the
 * handlers themselves.
 */
#include "animation/animation_events.h"
#include "settings/form2_events.h"
#include "startup/form1_events.h"
#include "startup/program_events.h"

namespace zp {

const EventTable& ProgramEvents() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good.
    static const EventTable table = [] {
        EventTable t;
        t.ModuleName = "z_palto.scr";
        // Phase counts from 0, the step from 1: Phase 0 gives step 1.
        t.TickStep = [](const Program& p) { return p.Form1.Phase + 1; };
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
        // Entries share one signature; the lambdas drop the number that OK and Cancel do not take.
        t.Clicks = {
            {"opt_Speed", opt_Speed_Click},
            {"cmd_OK", [](Program& p, int16_t) { cmd_OK_Click(p); }},
            {"cmd_Cancel", [](Program& p, int16_t) { cmd_Cancel_Click(p); }},
        };
        t.Form1_Description = Form1_Description;
        t.Form2_Description = Form2_Description;
        t.Form2_Bind = Form2_Bind;
        return t;
    }();
    return table;
}

}  // namespace zp
