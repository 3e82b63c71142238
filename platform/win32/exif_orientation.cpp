#include "platform/win32/exif_orientation.h"

#include <algorithm>
#include <optional>

namespace zp::win32 {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

// Reads the numbers of a TIFF structure in its own byte order, within its bounds.
class TiffReader {
public:
    TiffReader(std::span<const uint8_t> data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}

    std::optional<uint16_t> u16(size_t at) const {
        if (at > data_.size() || data_.size() - at < 2) return std::nullopt;
        const uint16_t a = data_[at], b = data_[at + 1];
        return static_cast<uint16_t>(bigEndian_ ? a << 8 | b : b << 8 | a);
    }
    std::optional<uint32_t> u32(size_t at) const {
        const auto hi = u16(bigEndian_ ? at : at + 2), lo = u16(bigEndian_ ? at + 2 : at);
        if (!hi || !lo) return std::nullopt;
        return static_cast<uint32_t>(*hi) << 16 | *lo;
    }

private:
    std::span<const uint8_t> data_;
    bool bigEndian_;
};

// The orientation in the first directory of a TIFF structure (an EXIF block's body).
int orientationInTiff(std::span<const uint8_t> tiff) {
    if (tiff.size() < 8) return 0;
    bool bigEndian;
    if (tiff[0] == 'M' && tiff[1] == 'M') bigEndian = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I') bigEndian = false;
    else return 0;
    const TiffReader r(tiff, bigEndian);
    const auto magic = r.u16(2);
    const auto directory = r.u32(4);
    if (magic != 42 || !directory) return 0;
    const auto count = r.u16(*directory);
    if (!count) return 0;
    for (uint32_t i = 0; i < *count; ++i) {
        const size_t entry = static_cast<size_t>(*directory) + 2 + 12 * static_cast<size_t>(i);
        const auto tag = r.u16(entry), type = r.u16(entry + 2);
        const auto values = r.u32(entry + 4);
        const auto value = r.u16(entry + 8);  // a single short lies at the start of the value field
        if (!tag || !type || !values || !value) return 0;
        if (*tag != kOrientationTag) continue;
        if (*type != kShortType || *values != 1 || *value < 1 || *value > 8) return 0;
        return *value;
    }
    return 0;
}

}  // namespace

int exifBlockOrientation(std::span<const uint8_t> block) {
    static constexpr uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (block.size() >= sizeof(kExif) && std::equal(kExif, kExif + sizeof(kExif), block.begin()))
        block = block.subspan(sizeof(kExif));
    return orientationInTiff(block);
}

int exifOrientation(std::span<const uint8_t> head) {
    if (head.size() < 4 || head[0] != 0xFF || head[1] != 0xD8) return 0;  // no JPEG start
    size_t at = 2;
    // Segments: FF, a marker, a big-endian length that counts itself, the body.
    while (head.size() - at >= 4 && head[at] == 0xFF) {
        if (head[at + 1] == 0xFF) {  // a fill byte before the marker
            ++at;
            continue;
        }
        const uint8_t marker = head[at + 1];
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return 0;  // the picture data begins
        const size_t length = static_cast<size_t>(head[at + 2]) << 8 | head[at + 3];
        if (length < 2 || head.size() - at - 2 < length) return 0;
        const auto body = head.subspan(at + 4, length - 2);
        static constexpr uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
        if (marker == 0xE1 && body.size() >= sizeof(kExif) && std::equal(kExif, kExif + sizeof(kExif), body.begin()))
            return orientationInTiff(body.subspan(sizeof(kExif)));
        at += 2 + length;
    }
    return 0;
}

}  // namespace zp::win32
