#pragma once
#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace zp {

// The heap buffers of a megabyte and more that hold pixels (pictures, the copy beneath a
// transition), so that an ending process can hand their pages back on several threads at
// once instead of leaving them all to the one thread that tears the process down.
class LargeBuffers {
public:
    static constexpr size_t kLeastBytes = size_t{1} << 20;

    // Never destroyed: a background thread may still free a buffer while the process ends.
    static LargeBuffers& all() {
        static LargeBuffers* const buffers = new LargeBuffers;
        return *buffers;
    }
    void add(void* p, size_t bytes) {
        const std::lock_guard<std::mutex> lock(mutex_);
        buffers_.emplace(p, bytes);
    }
    void remove(void* p) {
        const std::lock_guard<std::mutex> lock(mutex_);
        buffers_.erase(p);
    }
    // Calls f with the buffers (pointer to size in bytes) while none can be freed: their
    // owners' frees wait until it returns.
    template <class F>
    void whileHeld(F&& f) {
        const std::lock_guard<std::mutex> lock(mutex_);
        f(std::as_const(buffers_));
    }

private:
    std::mutex mutex_;
    std::unordered_map<void*, size_t> buffers_;
};

}  // namespace zp
