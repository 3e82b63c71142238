// The incremental compositor against composing every frame from scratch, over random runs of
// visibility changes, pictures, moves and clock steps; and the vector blend against the
// per-pixel one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "startup/form1.h"
#include "ui/blend.h"
#include "ui/compositor.h"
#include "ui/control_wiring.h"
#include "ui/transition_layer.h"
#include "ui/window.h"

namespace zp::test {
namespace {

// The clock the controls start their transitions from.
struct Clock final : EventClock {
    int64_t now = 0;
    int64_t eventTime() const override { return now; }
};

// A picture of random size whose every pixel differs, so a pixel drawn from the wrong place
// shows. Small or large, so that one control often lies wholly inside another: a transition
// running beneath another's first frame, whose copy of what it covers must not be kept.
Picture randomPicture(std::mt19937& rng) {
    auto out = std::make_shared<Image>();
    const bool small = rng() % 2;
    out->width = small ? std::uniform_int_distribution<int>(1, 24)(rng) : std::uniform_int_distribution<int>(40, 90)(rng);
    out->height = small ? std::uniform_int_distribution<int>(1, 18)(rng) : std::uniform_int_distribution<int>(30, 70)(rng);
    out->pixels.resize(static_cast<size_t>(out->width) * out->height);
    const uint32_t seed = rng();
    for (size_t i = 0; i < out->pixels.size(); ++i)
        out->pixels[i] = 0xFF000000u | ((seed + static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFF);
    return out;
}

// The window as the program builds it, with the session's stacking order.
struct Window {
    Clock clock;
    Compositor compositor;
    zp::Window window{Form1_Description()};
    std::array<FXImageControl*, 6> bottomToTop{};

    explicit Window(int width, int height) {
        for (size_t i = 0; i < bottomToTop.size(); ++i) bottomToTop[i] = &window.layers()[i].control;
        for (FXImageControl* c : bottomToTop) ControlWiring::attach(*c, &clock, &compositor);
        compositor.resize(width, height);
    }

    // What the session does for a frame at the clock's time; returns what it presents.
    std::vector<Rect> frame() {
        for (FXImageControl* c : bottomToTop)
            if (c->transitioning() && c->transitionEnd() <= clock.now) TransitionLayer::finishTransition(*c);
        for (FXImageControl* c : bottomToTop)
            if (c->Visible() && c->transitioning()) compositor.animate(c->bounds());
        std::vector<Rect> changed;
        if (compositor.dirty())
            changed = compositor.compose(std::span<const FXImageControl* const>(bottomToTop.data(), 6), clock.now);
        for (FXImageControl* c : bottomToTop) TransitionLayer::framePresented(*c);
        return changed;
    }

    // The same frame drawn from nothing: black, then every shown control bottom up.
    Image fromScratch() const {
        Image ref;
        ref.width = compositor.frame().width;
        ref.height = compositor.frame().height;
        ref.pixels.assign(static_cast<size_t>(ref.width) * ref.height, 0xFF000000u);
        const Rect all{0, 0, ref.width, ref.height};
        for (const FXImageControl* c : bottomToTop)
            if (c->Visible()) TransitionLayer::draw(*c, ref, all, clock.now);
        return ref;
    }
};

// The frame composed just now equals the one drawn from scratch, and every pixel that
// changed from `before` lies in what was presented.
::testing::AssertionResult rightFrame(const Window& w, const Pixels& before, const std::vector<Rect>& presented) {
    const Image ref = w.fromScratch();
    const Image& got = w.compositor.frame();
    size_t wrong = 0;
    while (wrong < ref.pixels.size() && got.pixels[wrong] == ref.pixels[wrong]) ++wrong;
    if (wrong != ref.pixels.size())
        return ::testing::AssertionFailure() << "pixel (" << wrong % ref.width << ", " << wrong / ref.width << ") is "
                                             << std::hex << got.pixels[wrong] << ", from scratch " << ref.pixels[wrong];
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == got.pixels[i]) continue;
        const Rect at{static_cast<int>(i % got.width), static_cast<int>(i / got.width), 1, 1};
        if (std::none_of(presented.begin(), presented.end(), [&](const Rect& r) { return !intersect(r, at).empty(); }))
            return ::testing::AssertionFailure() << "(" << at.x << ", " << at.y << ") changed but was not presented";
    }
    return ::testing::AssertionSuccess();
}

Picture patterned(int width, int height, uint32_t seed) {
    auto out = std::make_shared<Image>();
    out->width = width;
    out->height = height;
    out->pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < out->pixels.size(); ++i)
        out->pixels[i] = 0xFF000000u | ((seed + static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFF);
    return out;
}

// Frames large enough to be shared out in bands (the black beneath, the picture a transition
// starts from, the copy under it, the blend), the first of each transition at its very start
// where nothing of the new picture shows yet: each the frame drawn from scratch.
TEST(CompositorProperty, LargeFramesSharedOutEqualTheFrameDrawnFromScratch) {
    struct Case {
        int w, h;       // the window
        int pw, ph;     // the pictures
        float x, y;     // where the control lies
    };
    const Case cases[] = {
        {1024, 640, 1024, 640, 0, 0},     // the screen's size: the old picture hides all beneath
        {1024, 640, 1100, 700, -30, -20}, // larger, partly off the screen
        {1024, 640, 700, 500, 100, 60},   // smaller: black around it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pw) + " x " + std::to_string(c.ph) + " at " + std::to_string(c.x));
        Window w(c.w, c.h);
        FXImageControl* shown = w.bottomToTop[0];
        shown->setLeft(c.x);
        shown->setTop(c.y);
        shown->setVisible(true);
        for (uint32_t k = 0; k < 3; ++k) {
            shown->setPicture(patterned(c.pw, c.ph, 977 * k + 1));
            const int64_t start = w.clock.now;
            for (int64_t at : {0, 0, 1, 17, 40, 150, 290, 400}) {
                w.clock.now = start + at;
                const Pixels before = w.compositor.frame().pixels;
                const std::vector<Rect> presented = w.frame();
                ASSERT_TRUE(rightFrame(w, before, presented)) << "picture " << k << " at " << at << " ms";
            }
        }
    }
}

TEST(CompositorProperty, EveryFrameEqualsTheFrameDrawnFromScratch) {
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        Window w(seed % 2 ? 320 : 257, seed % 3 ? 240 : 181);
        auto pick = [&] { return w.bottomToTop[std::uniform_int_distribution<int>(0, 5)(rng)]; };
        for (FXImageControl* c : w.bottomToTop) c->setVisible(true);
        std::string history;
        for (int step = 0; step < 250; ++step) {
            const int action = std::uniform_int_distribution<int>(0, 9)(rng);
            FXImageControl* c = pick();
            if (action <= 2) {
                c->setPicture(randomPicture(rng));
                history += "P";
            } else if (action == 3) {
                c->setPicture(nullptr);
                history += "0";
            } else if (action <= 5) {
                c->setVisible(!c->Visible());
                history += "V";
            } else if (action == 6) {
                // Into a small corner, where the controls lie over and inside each other, or
                // partly off the window's edge.
                c->setLeft(std::uniform_int_distribution<int>(-20, 80)(rng) + 0.5f);
                c->setTop(static_cast<float>(std::uniform_int_distribution<int>(-20, 60)(rng)));
                history += "M";
            } else {
                // Short steps land inside transitions, long ones past their ends.
                w.clock.now += action == 9 ? std::uniform_int_distribution<int>(500, 4000)(rng)
                                           : std::uniform_int_distribution<int>(1, 120)(rng);
                history += "t";
            }
            const Pixels before = w.compositor.frame().pixels;
            const std::vector<Rect> presented = w.frame();
            // What a window shows is only what was presented: every changed pixel is in it.
            ASSERT_TRUE(rightFrame(w, before, presented)) << "step " << step << " (" << history << ") at t " << w.clock.now;
        }
    }
}

#if defined(__SSE2__)
// Every channel value under every channel value at every coverage: the vector division
// by 255 must round as the per-pixel rule does everywhere, not only where random pixels fall.
TEST(Blend, FourAtOnceEqualsOneByOneForEveryChannelValue) {
    auto gray = [](uint32_t v) { return 0xFF000000u | v << 16 | v << 8 | v; };
    for (uint32_t a = 0; a < 256; ++a) {
        const __m128i cover = _mm_set1_epi8(static_cast<char>(a));
        for (uint32_t s = 0; s < 256; ++s) {
            for (uint32_t u = 0; u < 256; u += 4) {
                alignas(16) uint32_t under[4], src[4], got[4];
                for (uint32_t k = 0; k < 4; ++k) { under[k] = gray(u + k); src[k] = gray(s); }
                _mm_store_si128(reinterpret_cast<__m128i*>(got),
                                blend4(_mm_load_si128(reinterpret_cast<const __m128i*>(under)),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(src)), cover));
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(got[k], blendPixel(under[k], src[k], a)) << "coverage " << a << ", under " << u + k
                                                                         << ", new " << s;
            }
        }
    }
}

TEST(Blend, FourAtOnceEqualsOneByOneForEveryCoverage) {
    std::mt19937 rng(7);
    for (int a = 0; a < 256; ++a) {
        for (int round = 0; round < 64; ++round) {
            alignas(16) uint32_t under[4], src[4], got[4];
            for (int k = 0; k < 4; ++k) { under[k] = rng() | 0xFF000000u; src[k] = rng() | 0xFF000000u; }
            if (round == 0) { under[0] = 0xFF000000u; src[0] = 0xFFFFFFFFu; }  // the extremes
            const __m128i cover = _mm_set1_epi8(static_cast<char>(a));
            _mm_store_si128(reinterpret_cast<__m128i*>(got),
                            blend4(_mm_load_si128(reinterpret_cast<const __m128i*>(under)),
                                   _mm_load_si128(reinterpret_cast<const __m128i*>(src)), cover));
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(got[k], blendPixel(under[k], src[k], static_cast<uint32_t>(a)))
                    << "coverage " << a << ", under " << std::hex << under[k] << ", new " << src[k];
        }
    }
}
#endif

// A whole row: the vector path (runs copied, coverage looked up or computed) gives what the
// per-pixel rule gives, for every kind of coverage table, row length and both places of
// `under` (a copy, or the row itself), four pixels at a time and eight.
TEST(Blend, RowsEqualThePerPixelRule) {
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        uint8_t cover[256];
        const int kind = round % 4;
        const int start = std::uniform_int_distribution<int>(-20, 530)(rng);
        for (int r = 0; r < 256; ++r) {
            if (kind == 0) cover[r] = static_cast<uint8_t>(std::clamp(start - r, 0, 255));  // a unit ramp
            else if (kind == 1) cover[r] = static_cast<uint8_t>(rng());                       // anything
            else if (kind == 2) cover[r] = r < start / 2 ? 255 : 0;                           // hard edge
            else cover[r] = static_cast<uint8_t>(std::clamp((start - r) * 3, 0, 255));         // steeper ramp
        }
        const CoverSplit split = splitCover(cover);
        const int n = std::uniform_int_distribution<int>(0, 100)(rng);
        std::vector<uint32_t> under(n), src(n), dst(n), expected(n);
        std::vector<uint8_t> rank(n);
        // Ranks in runs, as reveal maps have them, so the copied runs are met too.
        int value = std::uniform_int_distribution<int>(0, 255)(rng);
        for (int i = 0; i < n; ++i) {
            if (i % 16 == 0 && rng() % 2) value = std::uniform_int_distribution<int>(0, 255)(rng);
            rank[i] = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : value);
            under[i] = rng() | 0xFF000000u;
            src[i] = rng() | 0xFF000000u;
            const uint32_t a = cover[rank[i]];
            expected[i] = a == 255 ? src[i] : a == 0 ? under[i] : blendPixel(under[i], src[i], a);
        }
        // Each way of blending this processor has: four pixels at once, and eight.
        using Row = void (*)(uint32_t*, const uint32_t*, const uint32_t*, const uint8_t*, const uint8_t*,
                             const CoverSplit&, int);
        std::vector<std::pair<const char*, Row>> ways{{"four at once", blendRowWith<false>}};
#if defined(ZP_WIDE_BLEND)
        if (__builtin_cpu_supports("avx2")) ways.emplace_back("eight at once", blendRowWide);
#endif
        // A later frame over a copy beneath: the row holds the blend at an earlier table
        // that differs from this one only within [low, high], and only those ranks are
        // blended again; the row must come out as if blended whole.
        const int low = std::uniform_int_distribution<int>(0, 255)(rng);
        const int high = std::uniform_int_distribution<int>(low, 255)(rng);
        uint8_t earlier[256];
        std::copy(cover, cover + 256, earlier);
        for (int r = low; r <= high; ++r) earlier[r] = static_cast<uint8_t>(rng());
        std::vector<uint32_t> earlierRow(n);
        for (int i = 0; i < n; ++i) {
            const uint32_t a = earlier[rank[i]];
            earlierRow[i] = a == 255 ? src[i] : a == 0 ? under[i] : blendPixel(under[i], src[i], a);
        }
        CoverSplit moved = split;
        moved.movedLow = low;
        moved.movedHigh = high;
        for (auto [way, blend] : ways) {
            SCOPED_TRACE(way);
            std::fill(dst.begin(), dst.end(), 0u);
            blend(dst.data(), under.data(), src.data(), rank.data(), cover, split, n);
            ASSERT_EQ(dst, expected) << "with a copy beneath";
            std::vector<uint32_t> inPlace = under;
            blend(inPlace.data(), inPlace.data(), src.data(), rank.data(), cover, split, n);
            ASSERT_EQ(inPlace, expected) << "over the row itself";
            std::vector<uint32_t> later = earlierRow;
            blend(later.data(), under.data(), src.data(), rank.data(), cover, moved, n);
            ASSERT_EQ(later, expected) << "only the ranks " << low << " to " << high << " blended again";
        }
    }
}

}  // namespace
}  // namespace zp::test
