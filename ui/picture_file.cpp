#include <new>

#include "ui/picture_decoder.h"

namespace zp {

// openPictureFile is each system's own (ui/system_files.h).

std::optional<std::vector<uint8_t>> PictureFile::read(int64_t offset, size_t n) {
    try {
        std::vector<uint8_t> bytes(n);
        bytes.resize(readAt(offset, bytes.data(), n));
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace zp
