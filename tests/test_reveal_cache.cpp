// Maps built ahead: the same ranks as those built when asked for, within their bound and
// the budget, and the budget's share given back when the last holder lets go.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ui/reveal_cache.h"

namespace zp {
namespace {

FxSettings effect(int number) {
    FxSettings s;
    for (auto [n, v] : {std::pair{5, number}, {6, number == 39 ? 1 : 30}, {7, 20}, {10, 10}, {11, 5}}) setFxSetting(s, n, v);
    return s;
}

TEST(RevealCache, AMapBuiltAheadHasTheRanksOfOneBuiltWhenAskedFor) {
    // Asked for at once (its thread most likely not done) and after its thread is done.
    for (int wait : {0, 1}) {
        PictureBudget budget(0, int64_t{1} << 30);
        RevealCache cache;
        cache.setBudget(&budget);
        for (int n : {35, 39}) cache.prepare(effect(n), 641, 359, int64_t{1} << 30);
        if (wait) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int n : {35, 39}) {
            const auto m = cache.get(effect(n), 641, 359);
            ASSERT_TRUE(m);
            const RevealMap plain = planReveal(effect(n), 641, 359);
            EXPECT_TRUE(m->rank == plain.rank && m->blockLow == plain.blockLow && m->blockHigh == plain.blockHigh)
                << "effect " << n << (wait ? " after its thread" : " at once");
        }
    }
}

TEST(RevealCache, BuildingAheadStaysWithinItsBoundAndTheBudget) {
    const int64_t one = RevealCache::mapBytes(400, 300);
    PictureBudget budget(0, 10 * one);
    {
        RevealCache cache;
        cache.setBudget(&budget);
        cache.prepare(effect(35), 400, 300, 2 * one);
        cache.prepare(effect(35), 400, 300, 2 * one);  // made already: nothing more
        cache.prepare(effect(39), 400, 300, 2 * one);
        cache.prepare(effect(39), 401, 300, 2 * one);  // past the bound
        EXPECT_TRUE(budget.takeForScreen(8 * one));
        EXPECT_FALSE(budget.takeForScreen(1));         // two maps' shares are taken
        budget.giveBackForScreen(8 * one);
        {
            const auto m = cache.get(effect(35), 400, 300);
            ASSERT_TRUE(m);
            EXPECT_FALSE(budget.takeForScreen(8 * one + 1));  // held by the map now
        }
    }
    {
        // Once a control asks for its effect at one size, that effect's maps built ahead
        // for other sizes give their shares back.
        RevealCache cache;
        cache.setBudget(&budget);
        cache.prepare(effect(35), 400, 300, 3 * one);
        cache.prepare(effect(35), 300, 400, 3 * one);
        cache.prepare(effect(39), 300, 400, 3 * one);
        const auto m = cache.get(effect(35), 400, 300);
        ASSERT_TRUE(m);
        // Held: the one asked for and effect 39's.
        const int64_t free = 10 * one - one - RevealCache::mapBytes(300, 400);
        EXPECT_TRUE(budget.takeForScreen(free));
        EXPECT_FALSE(budget.takeForScreen(1));
        budget.giveBackForScreen(free);
    }
    // The cache gone, every share is back, whether its thread had finished or not.
    EXPECT_TRUE(budget.takeForScreen(10 * one));
    // No room in the budget: no map, and the transition goes without it.
    RevealCache cache;
    cache.setBudget(&budget);
    EXPECT_EQ(cache.get(effect(35), 400, 300), nullptr);
}

}  // namespace
}  // namespace zp
