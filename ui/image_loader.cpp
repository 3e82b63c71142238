#include "ui/image_loader.h"

#include <filesystem>

#include "ui/files.h"

namespace zp {

namespace {
// Why a file gave no bytes to decode.
std::string whyUnread(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p(std::u8string(path.begin(), path.end()));
    const fs::file_status st = fs::status(p, ec);
    if (!fs::exists(st)) return "no such file";
    if (!fs::is_regular_file(st)) return "not a regular file";
    const auto size = fs::file_size(p, ec);
    if (!ec && static_cast<int64_t>(size) > kMaxImageFileBytes) return "larger than 256 MB";
    if (!ec && size == 0) return "the file is empty";
    return "the file cannot be read";
}
}  // namespace

Picture loadPicture(Platform& platform, const std::string& path) {
    auto empty = [&](const std::string& reason) {
        platform.pictureFailed(path, reason);
        return std::make_shared<const Image>();
    };
    auto bytes = readWholeFile(path, kMaxImageFileBytes);
    if (!bytes || bytes->empty()) return empty(whyUnread(path));
    Image img = platform.decodeImage(*bytes);
    const bool sane = img.width > 0 && img.height > 0 && img.width <= kMaxImageSide &&
                      img.height <= kMaxImageSide &&
                      static_cast<int64_t>(img.width) * img.height <= kMaxImagePixels &&
                      img.pixels.size() == static_cast<size_t>(img.width) * img.height;
    if (!sane)
        return empty("not a picture that can be shown (PNG, BMP, JPEG or GIF, at most 16384 pixels a side and "
                     "32 megapixels)");
    return std::make_shared<const Image>(std::move(img));
}

}  // namespace zp
