#pragma once
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <new>
#include <type_traits>
#include <vector>

#include "ui/geometry.h"
#include "ui/large_buffers.h"

namespace zp {

// Leaves the elements of a vector uninitialised when it grows: a picture's buffer is
// written whole by its decoder, and pages nobody writes are never touched (a header that
// promises a large picture with no data behind it costs address space, not memory).
// The memory comes from the heap, or from `memory` when given (the saver window's frame,
// in memory the display reads from); a buffer keeps its memory when moved, and a copy is
// on the heap.
template <class T>
struct UninitialisedAllocator {
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    std::pmr::memory_resource* memory = nullptr;

    UninitialisedAllocator() = default;
    explicit UninitialisedAllocator(std::pmr::memory_resource* m) noexcept : memory(m) {}
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>& o) noexcept : memory(o.memory) {}
    UninitialisedAllocator select_on_container_copy_construction() const { return {}; }

    T* allocate(size_t n) {
        if (memory) return static_cast<T*>(memory->allocate(n * sizeof(T), alignof(T)));
        T* p = std::allocator<T>().allocate(n);
        if (n * sizeof(T) >= LargeBuffers::kLeastBytes) LargeBuffers::all().add(p, n * sizeof(T));
        return p;
    }
    void deallocate(T* p, size_t n) noexcept {
        if (memory) return memory->deallocate(p, n * sizeof(T), alignof(T));
        if (n * sizeof(T) >= LargeBuffers::kLeastBytes) LargeBuffers::all().remove(p);
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }
    template <class U>
    bool operator==(const UninitialisedAllocator<U>& o) const noexcept { return memory == o.memory; }
};

using Pixels = std::vector<uint32_t, UninitialisedAllocator<uint32_t>>;

// A decoded picture: opaque pixels 0xFFRRGGBB, row after row. Transparent source pixels are
// flattened onto black when decoded, so drawing is a plain copy.
//
// A picture of which its control can show only a part on this screen keeps only that part
// (`kept`, in the picture's own pixels; keptPart) while width and height stay the picture's
// size: then `pixels` holds the part's rows, and at(x, y) reaches a pixel within it. A
// picture kept for its size alone holds no pixels at all.
struct Image {
    int width = 0;
    int height = 0;
    Pixels pixels;
    bool partial = false;
    Rect kept;  // when partial

    Rect keptPart() const { return partial ? kept : Rect{0, 0, width, height}; }
    // Row y of a whole picture (or frame).
    const uint32_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
    // The pixel (x, y) of the picture, which lies within keptPart(), and those right of it.
    const uint32_t* at(int x, int y) const {
        if (!partial) return pixels.data() + static_cast<size_t>(y) * width + x;
        return pixels.data() + static_cast<size_t>(y - kept.y) * kept.w + (x - kept.x);
    }
};

// Only the part `part` of a whole picture (clipped to it), as a partial one; the empty part
// keeps its size alone. Throws std::bad_alloc when the memory cannot be had.
Image keptPartOf(const Image& whole, const Rect& part);

// What a picture buffer hands to a transition control: a shared, immutable reference.
using Picture = std::shared_ptr<const Image>;

// Largest picture the loader accepts; bigger ones load as the empty picture.
inline constexpr int kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = 32LL * 1024 * 1024;
// A picture decoded reduced for the size it is shown at (a JPEG by its scaled transform)
// may come from a larger file, as long as the reduced picture is within the limits above:
// at most this many pixels, 65535 a side, and this much of the library's working memory.
inline constexpr int64_t kMaxReducedSourcePixels = 4 * kMaxImagePixels;
inline constexpr long kReducedDecodeMemoryBytes = 512L * 1024 * 1024;
// Files above this size are not read at all.
inline constexpr int64_t kMaxImageFileBytes = 256LL * 1024 * 1024;
// All the pictures of a set together, decoded: eight of the largest fit. Past it a picture
// loads as the empty one, with a line on stderr.
inline constexpr int64_t kPictureBudgetBytes = 1024LL * 1024 * 1024;

inline bool withinPictureLimits(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

inline bool withinReducedSourceLimits(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= 65535 && height <= 65535 && width * height <= kMaxReducedSourcePixels;
}

}  // namespace zp
