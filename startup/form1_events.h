#pragma once
#include <cstdint>

#include "startup/form1.h"

namespace zp {

// Start-up: the saver window's load handling, and the picture set and layout it ends with.
void Form1_Load(Program& p);
void LoadPicturesAndLayout(Program& p);
// Where the pictures come from, and with a folder or Fit=screen the pictures fitted to the
// layout scaled to the screen (startup/form1_pictures.cpp).
void ChoosePictures(Program& p);
void LoadFittedPictures(Program& p);
// Whether every monitor gets a cycle of its own, staggered or in step.
ScreenCycles ScreensChosen(const Program& p);
// The window and its controls laid out again for the screen and the pictures' sizes as
// they are now (the embedding window resized, or picture 0 or 1 arrived late).
void Form1_Resize(Program& p);

// Exit on user input, and the window's unload clean-up.
void Picture1_KeyDown(Program& p, int16_t KeyCode, int16_t Shift);
void Picture1_MouseDown(Program& p, int16_t Button, int16_t Shift, float X, float Y);
void Picture1_MouseMove(Program& p, int16_t Button, int16_t Shift, float X, float Y);
void FXImage_MouseMove(Program& p, int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
void FXImage_Mask_MouseMove(Program& p, int16_t Button, int16_t Shift, float X, float Y);
void Form1_Unload(Program& p, int16_t& Cancel);

}  // namespace zp
