#include "ui/image_loader.h"

#include "ui/files.h"

namespace zp {

Picture loadPicture(Platform& platform, const std::string& path) {
    auto empty = [] { return std::make_shared<const Image>(); };
    auto bytes = readWholeFile(path, kMaxImageFileBytes);
    if (!bytes || bytes->empty()) return empty();
    Image img = platform.decodeImage(*bytes);
    const bool sane = img.width > 0 && img.height > 0 && img.width <= kMaxImageSide &&
                      img.height <= kMaxImageSide &&
                      static_cast<int64_t>(img.width) * img.height <= kMaxImagePixels &&
                      img.pixels.size() == static_cast<size_t>(img.width) * img.height;
    if (!sane) return empty();
    return std::make_shared<const Image>(std::move(img));
}

}  // namespace zp
