#pragma once
#include <string>

namespace zp::bench {

// Writes a picture set laid out for a screen of w x h into dir, as the bundled set is for
// 800 x 600: pictures 0 and 5 centred, 1 to 4 forming a block that nearly fills the screen,
// the mask framing it. Pictures are smooth gradients with detail, format "PNG" or "JPEG".
void writeBenchPictures(const std::string& dir, int w, int h, const char* format);

// Eight pictures of w x h each, for the start-up figure.
void writeFullSizePictures(const std::string& dir, int w, int h, const char* format);

// The eight picture files of a set, in the order the program loads them.
std::string picturePath(const std::string& dir, int n);  // n 0..6, 7 for the mask

}  // namespace zp::bench
