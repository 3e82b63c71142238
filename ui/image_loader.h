#pragma once
#include <string>

#include "ui/image.h"
#include "ui/platform.h"

namespace zp {

// Reads a picture file and decodes it by its content through the platform. A missing,
// unreadable or undecodable file, or one beyond the size limits of image.h, gives the
// empty 0 x 0 picture.
Picture loadPicture(Platform& platform, const std::string& path);

}  // namespace zp
