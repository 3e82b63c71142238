#pragma once
#include "ui/picture_decoder.h"

namespace zp::win32 {

// Decodes PNG, BMP, JPEG, GIF (first frame), and WebP, HEIF and AVIF where the system has
// a reader for them, by content through the Windows Imaging Component, reading the file as
// it goes: the size comes from the header, before a single pixel is decoded, and the
// pixels go straight into the sink's rows (a picture that its EXIF orientation says to
// turn is turned on the way there). Anything else, a format the system cannot read, or a
// picture the sink refuses, is no picture. A sink's box changes nothing here: the picture
// comes whole, at its own size, for the loader to scale. Runs on any thread (it joins COM's
// multithreaded apartment where the thread has none).
bool decodePictureWithWic(PictureFile& file, PictureSink& sink);

}  // namespace zp::win32
