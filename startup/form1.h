#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ui/program.h"

namespace zp {

// The saver window: its controls, bound by name to those its description made, and the
// variables its handlers keep.
struct Form1 final : Window {
    explicit Form1(const WindowDescription& d)
        : Window(d),
          Timer1(control<Timer>("Timer1")),
          Picture1(control<PictureSurface>("Picture1")),
          FXImage_Mask(control<FXImageControl>("FXImage_Mask")),
          FXImage(controls<FXImageControl>("FXImage")),
          PicBuf(controls<PicBufControl>("PicBuf")),
          PicBuf_Mask(control<PicBufControl>("PicBuf_Mask")) {}

    // Controls.
    Timer& Timer1;
    PictureSurface& Picture1;
    FXImageControl& FXImage_Mask;
    ControlArray<FXImageControl> FXImage;  // 0 the centre, 1 to 4 the block's cells
    ControlArray<PicBufControl> PicBuf;    // pictures 0 to 6
    PicBufControl& PicBuf_Mask;

    // Variables.
    int16_t MouseArmed = 0;
    int16_t Phase = 0;
    int16_t TickInterval = 0;
    float LastMouseX = 0, LastMouseY = 0;
    std::string SpeedCode;
    // Where the pictures come from and how they meet the layout (the settings after the
    // speed, or the command line): a folder of photographs ("" for the bundled set), its
    // cells shown whole, the bundled set fitted to the screen; and how far the framing
    // picture reaches beyond the block.
    std::string PictureFolder;
    bool CellsWhole = false;
    bool FitScreen = false;
    int16_t Frame = 5;
};

// The saver window as the session holds it (it is made by MakeForm1).
inline Form1& form1(Program& p) { return static_cast<Form1&>(p.saverWindow()); }
inline const Form1& form1(const Program& p) { return static_cast<const Form1&>(p.saverWindow()); }

const WindowDescription& Form1_Description();
inline std::unique_ptr<Window> MakeForm1(const WindowDescription& d) { return std::make_unique<Form1>(d); }

}  // namespace zp
