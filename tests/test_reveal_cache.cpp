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

bool sameMap(const RevealMap& a, const RevealMap& b) {
    return a.width == b.width && a.height == b.height && a.part == b.part && a.rank == b.rank &&
           a.blockLow == b.blockLow && a.blockHigh == b.blockHigh;
}

TEST(RevealCache, AMapBuiltAheadHasTheRanksOfOneBuiltWhenAskedFor) {
    // Asked for at once (its thread most likely not done: the map is waited for) and after
    // its thread is done; small, and large enough to be built in several pieces.
    for (auto [w, h] : {std::pair{641, 359}, {1500, 900}}) {
        for (int wait : {0, 1}) {
            PictureBudget budget(0, int64_t{1} << 30);
            RevealCache cache;
            cache.setBudget(&budget);
            for (int n : {35, 39}) cache.prepare(effect(n), w, h, int64_t{1} << 30);
            if (wait) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            for (int n : {35, 39}) {
                const auto m = cache.get(effect(n), w, h);
                ASSERT_TRUE(m);
                EXPECT_TRUE(sameMap(*m, planReveal(effect(n), w, h, false)))
                    << "effect " << n << " at " << w << " x " << h << (wait ? " after its thread" : " at once");
            }
        }
    }
}

// Built piece by piece, a map has the ranks of one built in one go, however the pieces
// fall against its rows of blocks and its part.
TEST(RevealCache, AMapBuiltInPiecesEqualsOneBuiltWhole) {
    struct Case {
        int w, h;
        Rect part;
        int64_t piece;
    };
    const Case cases[] = {
        {640, 360, {}, 1},                       // a row of blocks a piece
        {640, 360, {}, 640 * 16 * 3 + 1},        // three rows and a bit: the last piece short
        {1001, 777, {}, kRevealPiecePixels},     // the size used ahead
        {1001, 777, {37, 5, 600, 500}, 40000},   // a part starting inside a block
        {1001, 777, {0, 770, 1001, 7}, 1},       // a part less than a block high
        {300, 200, {}, int64_t{1} << 40},        // one piece
    };
    for (int n : {35, 39})
        for (const Case& c : cases)
            EXPECT_TRUE(sameMap(planRevealInPieces(effect(n), c.w, c.h, c.part, c.piece),
                                planReveal(effect(n), c.w, c.h, c.part, false)))
                << "effect " << n << " at " << c.w << " x " << c.h << ", part " << c.part.x << "," << c.part.y << " "
                << c.part.w << "x" << c.part.h << ", pieces of " << c.piece;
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
        // A picture still to come (0 x 0) asks for nothing that sends them away.
        EXPECT_TRUE(cache.get(effect(35), 0, 0));
        EXPECT_EQ(cache.ahead(), 3u);
        const auto m = cache.get(effect(35), 400, 300);
        ASSERT_TRUE(m);
        EXPECT_EQ(cache.ahead(), 1u);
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
