#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace zp {

// A decoded picture: opaque pixels 0xFFRRGGBB, row after row. Transparent source pixels are
// flattened onto black when decoded, so drawing is a plain copy.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    const uint32_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
};

// What a picture buffer hands to a transition control: a shared, immutable reference.
using Picture = std::shared_ptr<const Image>;

// Largest picture the loader accepts; bigger ones load as the empty picture.
inline constexpr int kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = 32LL * 1024 * 1024;
// Files above this size are not read at all.
inline constexpr int64_t kMaxImageFileBytes = 256LL * 1024 * 1024;

}  // namespace zp
