// The large pixel buffers an ending process gives back: which buffers are known, and what
// giving their pages back leaves of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <memory_resource>
#include <utility>

#include "platform/posix/page_release.h"
#include "ui/image.h"
#include "ui/large_buffers.h"

namespace zp::test {
namespace {

bool known(const void* p) {
    bool found = false;
    LargeBuffers::all().whileHeld([&](const auto& buffers) { found = buffers.count(const_cast<void*>(p)) == 1; });
    return found;
}

TEST(LargeBuffers, KnownFromAllocationUntilFreed) {
    const void* where = nullptr;
    {
        Pixels big(LargeBuffers::kLeastBytes / 4);
        where = big.data();
        EXPECT_TRUE(known(where));
        Pixels moved = std::move(big);  // a buffer keeps its memory when moved
        EXPECT_EQ(moved.data(), where);
        EXPECT_TRUE(known(where));
        Pixels small(LargeBuffers::kLeastBytes / 4 - 1);
        EXPECT_FALSE(known(small.data()));
    }
    EXPECT_FALSE(known(where));
    // A frame in memory the display reads is not the heap's, and not given back.
    std::pmr::monotonic_buffer_resource memory;
    Pixels frame{UninitialisedAllocator<uint32_t>(&memory)};
    frame.resize(LargeBuffers::kLeastBytes);
    EXPECT_FALSE(known(frame.data()));
}

// Whole pages of a large buffer become zero pages and stay usable; the partial pages at its
// ends, which it may share with the allocator's own records, and small buffers keep their
// contents. Freeing the buffer afterwards must still work (the allocator reads its record).
TEST(PageRelease, GivesBackOnlyWholePagesOfLargeBuffers) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE)) / 4;  // in pixels
    std::array<Pixels, 5> big;
    for (auto& b : big) b.assign(3 * LargeBuffers::kLeastBytes / 4 + 123, 0xABABABABu);
    Pixels small(1000, 0xCDCDCDCDu);
    qt::releaseLargeBufferPages(3);
    for (auto& b : big) {
        const auto at = reinterpret_cast<uintptr_t>(b.data()) / 4;
        for (size_t i = 0; i < b.size(); ++i) {
            const bool wholePage = (at + i) / page > at / page && (at + i) / page < (at + b.size()) / page;
            ASSERT_EQ(b[i], wholePage ? 0u : 0xABABABABu) << "pixel " << i;
        }
        b[b.size() / 2] = 7;
        EXPECT_EQ(b[b.size() / 2], 7u);
    }
    for (uint32_t v : small) ASSERT_EQ(v, 0xCDCDCDCDu);
    for (auto& b : big) Pixels().swap(b);
}

}  // namespace
}  // namespace zp::test
