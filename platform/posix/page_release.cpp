#include "platform/posix/page_release.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ui/large_buffers.h"

namespace zp::qt {

void releaseLargeBufferPages(unsigned threads) {
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    LargeBuffers::all().whileHeld([&](const auto& buffers) {
        // Whole pages only: a buffer's ends may share a page with the allocator's own data.
        std::vector<std::pair<char*, size_t>> ranges;
        for (const auto& [p, bytes] : buffers) {
            const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
            const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
            // In pieces, so that the threads' shares come out about even.
            constexpr uintptr_t kPiece = uintptr_t{4} << 20;
            for (uintptr_t at = begin; at < end; at += kPiece)
                ranges.emplace_back(reinterpret_cast<char*>(at), std::min(kPiece, end - at));
        }
        // Giving pages back holds the address space only for reading, so threads do it side
        // by side; each takes every threads-th buffer.
        auto release = [&](size_t first, size_t step) {
            for (size_t i = first; i < ranges.size(); i += step) ::madvise(ranges[i].first, ranges[i].second, MADV_DONTNEED);
        };
        std::vector<std::thread> helpers;
        const size_t step = std::max<size_t>(1, std::min<size_t>(threads, ranges.size()));
        for (size_t k = 1; k < step; ++k) {
            try {
                helpers.emplace_back(release, k, step);
            } catch (const std::system_error&) {
                release(k, step);  // no thread to be had: this one does that share too
            }
        }
        release(0, step);
        for (auto& h : helpers) h.join();
    });
}

}  // namespace zp::qt
