#include "platform/codecs/picture_codecs.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/codecs/codec_support.h"

namespace zp {

namespace codecs {

Orientation orientationFromExif(int value) {
    switch (value) {
        case 2: return {true, false, false};
        case 3: return {true, true, false};
        case 4: return {false, true, false};
        case 5: return {false, true, true};
        case 6: return {false, false, true};
        case 7: return {true, false, true};
        case 8: return {true, true, true};
        default: return {};
    }
}

void placeRow(const uint32_t* row, int sy, int sw, int sh, Orientation turn, uint32_t* into) {
    const int py = turn.flip ? sh - 1 - sy : sy;
    const int dw = turn.quarter ? sh : sw;
    for (int sx = 0; sx < sw; ++sx) {
        const int px = turn.mirror ? sw - 1 - sx : sx;
        const int dx = turn.quarter ? sh - 1 - py : px, dy = turn.quarter ? px : py;
        into[static_cast<size_t>(dy) * dw + dx] = row[sx];
    }
}

}  // namespace codecs

namespace {

class ImageSink final : public PictureSink {
public:
    Image image;
    uint32_t* pixelsFor(int width, int height) override {
        if (image.width || !withinPictureLimits(width, height)) return nullptr;
        image.pixels.resize(static_cast<size_t>(width) * height);
        image.width = width;
        image.height = height;
        return image.pixels.data();
    }
};

class MemoryFile final : public PictureFile {
public:
    explicit MemoryFile(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
    size_t readAt(int64_t offset, void* into, size_t n) override {
        if (offset < 0 || static_cast<size_t>(offset) >= bytes_.size()) return 0;
        n = std::min(n, bytes_.size() - static_cast<size_t>(offset));
        std::memcpy(into, bytes_.data() + offset, n);
        return n;
    }

private:
    std::span<const uint8_t> bytes_;
};

}  // namespace

bool decodePicture(PictureFile& file, PictureSink& sink) {
    if (file.size() <= 0 || file.size() > kMaxImageFileBytes) return false;
    uint8_t head[8] = {};
    if (file.readAt(0, head, sizeof head) < 4) return false;
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(head, png, 8) == 0) return codecs::decodePng(file, sink);
    if (head[0] == 0xFF && head[1] == 0xD8) return codecs::decodeJpeg(file, sink);
    if (std::memcmp(head, "GIF8", 4) == 0) return codecs::decodeGif(file, sink);
    if (head[0] == 'B' && head[1] == 'M') return codecs::decodeBmp(file, sink);
    return false;
}

Image decodeImage(std::span<const uint8_t> bytes) {
    MemoryFile file(bytes);
    ImageSink sink;
    try {
        if (!decodePicture(file, sink) || sink.image.width == 0) return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    return std::move(sink.image);
}

}  // namespace zp
