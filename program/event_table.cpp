/*
 * Gathers what a platform needs to run the program into one table: timing functions, event
 * handlers, and the descriptions and makers of the saver window and the settings dialog. The
 * handlers are keyed by control name and event kind. Each row's lambda turns the common call with
 * Program and EventArgs into its handler's own parameters, so the handlers need not know
 * EventArgs.
 */
#include "animation/animation_events.h"
#include "program/program_events.h"
#include "settings/form2_events.h"
#include "settings/pictures_group.h"
#include "startup/form1_events.h"

namespace zp {

const EventTable& ProgramEvents() {
    // Built on the first call and shared from then on; the language makes that first call safe
    // between threads, and the returned reference stays valid until the program exits.
    static const EventTable table = [] {
        using E = EventKind;
        EventTable t;
        t.ModuleName = "z_palto.scr";
        // One ahead of the phase: Phase 0 gives step 1.
        t.TickStep = [](const Program& p) { return form1(p).Phase + 1; };
        // Four seconds at every speed: from a picture's partner to the first cell, and from
        // the mask to the next cycle's first picture.
        t.PictureInterval = [](const Program&) { return int32_t{2 * PauseInterval}; };
        // Every interval of the cycle is a whole number of pauses, at every speed.
        t.TickGrid = [](const Program&) { return int32_t{PauseInterval}; };
        // Names are plain strings that the compiler cannot check, so the dialog's rows must spell
        // them as Form2_Description does. The opt_Speed options share one name and one row, and
        // e.Index tells them apart. Frame1, Frame2 and txt_Pictures have no row.
        t.Handlers = {
            {"Form1", E::Load, [](Program& p, EventArgs&) { Form1_Load(p); }},
            {"Form1", E::Unload, [](Program& p, EventArgs& e) { Form1_Unload(p, e.Cancel); }},
            {"Form1", E::Resize, [](Program& p, EventArgs&) { Form1_Resize(p); }},
            {"Picture1", E::KeyDown, [](Program& p, EventArgs& e) { Picture1_KeyDown(p, e.KeyCode, e.Shift); }},
            {"Picture1", E::MouseDown,
             [](Program& p, EventArgs& e) { Picture1_MouseDown(p, e.Button, e.Shift, e.X, e.Y); }},
            {"Picture1", E::MouseMove,
             [](Program& p, EventArgs& e) { Picture1_MouseMove(p, e.Button, e.Shift, e.X, e.Y); }},
            {"FXImage", E::MouseMove,
             [](Program& p, EventArgs& e) { FXImage_MouseMove(p, e.Index, e.Button, e.Shift, e.X, e.Y); }},
            {"FXImage_Mask", E::MouseMove,
             [](Program& p, EventArgs& e) { FXImage_Mask_MouseMove(p, e.Button, e.Shift, e.X, e.Y); }},
            {"Timer1", E::Timer, [](Program& p, EventArgs&) { Timer1_Timer(p); }},
            {"FXImage", E::TransitionDone, [](Program& p, EventArgs& e) { FXImage_TransitionDone(p, e.Index); }},
            {"FXImage_Mask", E::TransitionDone, [](Program& p, EventArgs&) { FXImage_Mask_TransitionDone(p); }},
            {"Form2", E::Load, [](Program& p, EventArgs&) { Form2_Load(p); }},
            {"opt_Speed", E::Click, [](Program& p, EventArgs& e) { opt_Speed_Click(p, e.Index); }},
            {"cmd_OK", E::Click, [](Program& p, EventArgs&) { cmd_OK_Click(p); }},
            {"cmd_Cancel", E::Click, [](Program& p, EventArgs&) { cmd_Cancel_Click(p); }},
            {"cmd_Browse", E::Click, [](Program& p, EventArgs&) { cmd_Browse_Click(p); }},
            {"cmd_Bundled", E::Click, [](Program& p, EventArgs&) { cmd_Bundled_Click(p); }},
            {"chk_CellsWhole", E::Click, [](Program& p, EventArgs&) { chk_CellsWhole_Click(p); }},
            {"chk_FitBundled", E::Click, [](Program& p, EventArgs&) { chk_FitBundled_Click(p); }},
            {"chk_EachScreen", E::Click, [](Program& p, EventArgs&) { chk_EachScreen_Click(p); }},
        };
        t.DescribeSaverWindow = Form1_Description;
        t.MakeSaverWindow = MakeForm1;
        t.DescribeDialog = Form2_Description;
        // The dialog made here must be a Form2, because form2(p) casts the session's dialog to
        // that type without a check.
        t.MakeDialog = MakeForm2;
        return t;
    }();
    return table;
}

}  // namespace zp
