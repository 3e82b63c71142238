#pragma once
#include <cstddef>
#include <cstdint>
#include <memory_resource>

namespace zp::qt {

// Memory for the saver window's frame that the X server reads from directly (MIT-SHM): the
// frame is composed where the server takes it from, and presenting it copies nothing. Where
// the server cannot share memory with us (another machine, no extension) it is the heap.
class X11SharedFrameMemory final : public std::pmr::memory_resource {
public:
    struct Segment {
        const void* address;
        size_t bytes;
        uint32_t id;  // the server's name for the segment
    };
    // The shared segment that starts at `address`, or null.
    static const Segment* find(const void* address);

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* address, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

}  // namespace zp::qt
