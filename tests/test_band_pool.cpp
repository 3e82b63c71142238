// The pool that shares out a frame's rows: every band once, whoever asks and however the
// work is cut.
#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

#include "ui/band_pool.h"

namespace zp {
namespace {

TEST(BandPool, EveryBandRunsOnceAndAllAreDoneOnReturn) {
    for (unsigned helpers : {0u, 1u, 3u, 7u}) {
        BandPool pool(helpers);
        for (unsigned bands : {0u, 1u, 2u, 8u, 33u}) {
            for (int round = 0; round < 20; ++round) {
                std::vector<std::atomic<int>> runs(bands);
                pool.run(bands, [&](unsigned b) { runs[b].fetch_add(1); });
                for (unsigned b = 0; b < bands; ++b)
                    ASSERT_EQ(runs[b].load(), 1) << helpers << " helpers, band " << b << " of " << bands;
            }
        }
    }
}

TEST(BandPool, TwoThreadsAskingAtOnceEachGetTheirOwnBands) {
    BandPool pool(3);
    std::atomic<int> sums[2] = {0, 0};
    auto ask = [&](int who) {
        for (int round = 0; round < 200; ++round)
            pool.run(16, [&](unsigned b) { sums[who].fetch_add(static_cast<int>(b) + 1); });
    };
    std::thread other(ask, 1);
    ask(0);
    other.join();
    EXPECT_EQ(sums[0].load(), 200 * 136);
    EXPECT_EQ(sums[1].load(), 200 * 136);
}

TEST(BandPool, ShareOutCoversEveryItemOnceInOrderedBands) {
    struct Case {
        int count;
        int64_t each;  // weight of every item; 0 for a row of ones and one heavy item
    };
    const Case cases[] = {{0, 1000}, {1, 1 << 20}, {5, 1 << 20}, {1000, 4096}, {2160, 3840}, {300, 1}, {64, 0}};
    for (const Case& c : cases) {
        std::vector<int64_t> weight(static_cast<size_t>(c.count), c.each ? c.each : 1);
        if (!c.each && c.count) weight[c.count / 2] = int64_t{1} << 24;
        const int64_t total = std::accumulate(weight.begin(), weight.end(), int64_t{0});
        std::vector<std::atomic<int>> seen(static_cast<size_t>(c.count));
        std::atomic<int> parts{0};
        shareOut(c.count, total, [&](int i) { return weight[i]; }, [&](int first, int last) {
            ASSERT_LT(first, last);
            parts.fetch_add(1);
            for (int i = first; i < last; ++i) seen[i].fetch_add(1);
        });
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(seen[i].load(), 1) << "item " << i << " of " << c.count;
        // Light work stays in one piece, on the caller; no more pieces than bands.
        if (total < kLeastShared) EXPECT_LE(parts.load(), 1) << c.count << " items";
        EXPECT_LE(static_cast<unsigned>(parts.load()), bandsFor(total, c.count, BandPool::shared().width()));
    }
}

// A frame's work goes to as many threads as its size is worth: a 1920 x 1080 dissolve to a
// few, a 3840 x 2160 one to every helper; never more bands than items or threads.
TEST(BandPool, BandsFollowTheWorksSize) {
    struct Case {
        int64_t total;
        int count;
        unsigned width;
        unsigned bands;
    };
    const int64_t least = kLeastBand;
    const Case cases[] = {
        {0, 0, 8, 0},                       // nothing to do
        {kLeastShared - 1, 1000, 8, 1},     // light: the caller alone
        {kLeastShared, 1000, 8, 2},         // just shared: two
        {2 * least - 1, 1000, 8, 2},
        {3 * least, 1000, 8, 3},
        {1600 * 900, 900, 8, 3},            // the moved blocks of a 1920 x 1080 dissolve
        {3840 * 2160, 2160, 8, 8},          // 3840 x 2160: every thread
        {7680 * 4320, 4320, 8, 8},
        {7680 * 4320, 5, 8, 5},             // no more bands than items
        {7680 * 4320, 4320, 1, 1},          // no helpers
        {7680 * 4320, 4320, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bandsFor(c.total, c.count, c.width), c.bands)
            << c.total << " over " << c.count << " items, " << c.width << " threads";
}

}  // namespace
}  // namespace zp
