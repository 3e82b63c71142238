/*
 * Paints the whole scene back to front on one canvas, each layer covering or tinting what is
 * already there. drawLandscape chooses the day or night palette and calls the layers in order:
 * sky, sun or moon, far mist, peak, ranges, near mist and sea come from here, then the boat, gate,
 * headland, pines and cranes follow. The outlines are plain functions of x that give the top y of
 * a shape, and y grows downwards. Stars, ripples and glitter come from fixed seeds, so adding or
 * reordering random draws moves everything drawn after them in the same sequence.
 */
#include "tools/pictures/landscape.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "tools/pictures/landscape_parts.h"

namespace zp::pictures {

namespace {

using namespace scene;

// Designated initialisers must follow the order in which Palette declares its fields, here and in
// kNight.
const Palette kDay{
    .skyTop = {0.47f, 0.66f, 0.84f},
    .skyMiddle = {0.78f, 0.85f, 0.90f},
    .skyHorizon = {0.99f, 0.89f, 0.76f},
    .glow = {1.0f, 0.86f, 0.62f},
    .mist = {1.0f, 0.98f, 0.95f},
    .mistAlpha = 0.78f,
    .peakLit = {0.38f, 0.47f, 0.66f},
    .peakShade = {0.29f, 0.37f, 0.56f},
    .peakHaze = {0.62f, 0.70f, 0.80f},
    .snowLit = {0.98f, 0.98f, 1.0f},
    .snowShade = {0.80f, 0.85f, 0.94f},
    .farRange = {0.63f, 0.72f, 0.80f},
    .nearRange = {0.44f, 0.56f, 0.64f},
    .seaNear = {0.14f, 0.31f, 0.50f},
    .seaFar = {0.56f, 0.72f, 0.80f},
    .waveLight = {0.88f, 0.95f, 0.97f},
    .glitter = {0.97f, 0.60f, 0.40f},
    .gate = {0.83f, 0.26f, 0.16f},
    .gateTop = {0.16f, 0.10f, 0.10f},
    .rock = {0.30f, 0.26f, 0.24f},
    .moss = {0.38f, 0.44f, 0.26f},
    .trunk = {0.30f, 0.20f, 0.15f},
    .needles = {0.11f, 0.25f, 0.17f},
    .needlesLit = {0.24f, 0.40f, 0.25f},
    .hull = {0.28f, 0.18f, 0.12f},
};

const Palette kNight{
    .skyTop = {0.02f, 0.03f, 0.11f},
    .skyMiddle = {0.06f, 0.08f, 0.22f},
    .skyHorizon = {0.17f, 0.19f, 0.35f},
    .glow = {0.55f, 0.60f, 0.78f},
    .mist = {0.42f, 0.47f, 0.66f},
    .mistAlpha = 0.32f,
    .peakLit = {0.12f, 0.14f, 0.28f},
    .peakShade = {0.07f, 0.08f, 0.19f},
    .peakHaze = {0.14f, 0.16f, 0.30f},
    .snowLit = {0.72f, 0.78f, 0.92f},
    .snowShade = {0.40f, 0.46f, 0.63f},
    .farRange = {0.12f, 0.14f, 0.27f},
    .nearRange = {0.08f, 0.10f, 0.20f},
    .seaNear = {0.02f, 0.03f, 0.10f},
    .seaFar = {0.10f, 0.13f, 0.28f},
    .waveLight = {0.30f, 0.35f, 0.55f},
    .glitter = {0.98f, 0.93f, 0.74f},
    .gate = {0.27f, 0.08f, 0.09f},
    .gateTop = {0.05f, 0.03f, 0.05f},
    .rock = {0.05f, 0.05f, 0.08f},
    .moss = {0.07f, 0.09f, 0.11f},
    .trunk = {0.05f, 0.04f, 0.05f},
    .needles = {0.03f, 0.06f, 0.06f},
    .needlesLit = {0.12f, 0.16f, 0.22f},
    .hull = {0.04f, 0.03f, 0.04f},
};

// The peak's outline: a flat crater rim, then long concave slopes.
float peakTop(float x) {
    const float dx = std::fabs(x - 270);
    if (dx < 22) return 96 + 1.5f * std::sin(x * 0.5f);
    // The power below 1 makes the slope steep at the rim and flatter at the foot. At dx 187, u is
    // 0.5 and the outline is near y 250; it reaches the horizon at dx 352.
    const float u = std::min((dx - 22) / 330, 1.0f);
    return 96 + (kHorizon - 96) * std::pow(u, 0.72f) + 1.2f * std::sin(x * 0.21f);
}

float snowLine(float x) {
    const float dx = x - 270;
    // The last term lowers the snow line by 12 for every 100 units away from the summit.
    return 168 + 14 * std::sin(dx * 0.085f) + 9 * std::sin(dx * 0.23f + 1) + 0.12f * std::fabs(dx);
}

float farRangeTop(float x) { return 316 + 9 * std::sin(x * 0.021f + 1) + 5 * std::sin(x * 0.061f); }
float nearRangeTop(float x) {
    // Right of x 330 the near range sinks away: by x 430 its top is at 357 or lower, below the
    // part drawRanges paints, so only the far range is left.
    return 333 + 7 * std::sin(x * 0.033f + 2) + 4 * std::sin(x * 0.097f) + std::max(0.0f, x - 330) * 0.35f;
}

void drawSky(Canvas& c, const Palette& p, TimeOfDay when) {
    // One unit past the horizon, so no gap can open above the sea, which starts exactly at
    // kHorizon and is painted later.
    c.paint(kLeft, kTop, kRight, kHorizon + 1, [&](float x, float y, Rgb& out) {
        const float t = clamp01((y - kTop) / (kHorizon - kTop));
        // Two gradients that meet in skyMiddle at t = 0.55, which is y 183.5.
        out = t < 0.55f ? mix(p.skyTop, p.skyMiddle, t / 0.55f) : mix(p.skyMiddle, p.skyHorizon, (t - 0.55f) / 0.45f);
        const float d = std::hypot(x - kSun.x, y - kSun.y);
        blend(out, p.glow, (when == TimeOfDay::Day ? 0.35f : 0.28f) * std::exp(-d / 110));
    });
    if (when == TimeOfDay::Night) {
        Random random(7);
        for (int i = 0; i < 260; ++i) {
            const float sx = random.between(kLeft, kRight), sy = random.between(kTop, kHorizon - 20);
            const float r = random.between(0.35f, 1.1f), bright = random.between(0.45f, 1.0f);
            const Rgb star = mix({0.75f, 0.80f, 1.0f}, {1.0f, 0.95f, 0.85f}, random.uniform());
            // The largest star fades out at 1.1 * 1.6 = 1.76 from its centre, well inside this
            // box.
            c.paint(sx - 3, sy - 3, sx + 3, sy + 3, [&](float x, float y, Rgb& out) {
                const float d = std::hypot(x - sx, y - sy);
                blend(out, star, bright * (1 - smoothstep(r * 0.5f, r * 1.6f, d)));
            });
        }
    }
}

void drawSunOrMoon(Canvas& c, TimeOfDay when) {
    const bool day = when == TimeOfDay::Day;
    const float r = day ? 50 : 44;
    c.paint(kSun.x - r - 2, kSun.y - r - 2, kSun.x + r + 2, kSun.y + r + 2, [&](float x, float y, Rgb& out) {
        const float d = std::hypot(x - kSun.x, y - kSun.y);
        if (d > r) return;
        Rgb disc = day ? Rgb{0.86f, 0.23f, 0.17f} : Rgb{0.97f, 0.94f, 0.82f};
        if (!day) {
            // Faint seas on the moon's face.
            const float m = std::exp(-std::pow(std::hypot(x - kSun.x + 12, y - kSun.y + 8) / 14, 2)) +
                            0.8f * std::exp(-std::pow(std::hypot(x - kSun.x - 10, y - kSun.y - 12) / 11, 2)) +
                            0.6f * std::exp(-std::pow(std::hypot(x - kSun.x - 16, y - kSun.y + 14) / 8, 2));
            // The three spots overlap and can add up to more than 1, hence the clamp; even at full
            // strength the mix stays below half.
            disc = mix(disc, {0.82f, 0.80f, 0.72f}, 0.45f * clamp01(m));
        } else {
            disc = mix(disc, {0.95f, 0.40f, 0.25f}, 0.35f * (1 - d / r));
        }
        out = disc;
    });
}

// Long soft bands of mist, as in old screen paintings.
void drawMist(Canvas& c, const Palette& p, bool front) {
    struct Band {
        float x0, x1, y, half;
    };
    static const Band behind[] = {{392, 735, 172, 7}, {440, 660, 196, 5}, {-30, 250, 222, 8}, {40, 320, 246, 5}};
    static const Band ahead[] = {{120, 520, 292, 6}, {-30, 140, 305, 5}};
    // The two arrays differ in length and so in type; the spans give both branches one type to
    // loop over.
    for (const Band& b : front ? std::span<const Band>(ahead) : std::span<const Band>(behind))
        c.paint(b.x0 - b.half, b.y - 3 * b.half, b.x1 + b.half, b.y + 3 * b.half, [&](float x, float y, Rgb& out) {
            const float d = segmentDistance(x, y, {b.x0, b.y}, {b.x1, b.y});
            // Full strength up to 0.4 of half, gone at 1.6. For half 7 that is 2.8 and 11.2 from
            // the band's centre line.
            blend(out, p.mist, p.mistAlpha * (1 - smoothstep(b.half * 0.4f, b.half * 1.6f, d)));
        });
}

void drawPeak(Canvas& c, const Palette& p) {
    c.paint(-70, 90, 610, kHorizon + 1, [&](float x, float y, Rgb& out) {
        const float top = peakTop(x);
        if (y < top) return;
        // The ridge drifts right on its way down, from x 270 at the rim to about 290 at the
        // horizon.
        const float ridge = 270 + 0.08f * (y - 96);
        const bool shade = x < ridge;
        const float haze = smoothstep(150, kHorizon, y);
        // The lit flank fades into the shaded one, softly further down.
        const float lit = smoothstep(ridge - 4 - 0.25f * (y - 96), ridge + 4 + 0.25f * (y - 96), x);
        Rgb rockColour = mix(mix(p.peakShade, p.peakLit, lit), p.peakHaze, haze * 0.85f);
        // Gullies running down the snow.
        const float gully = std::sin((x - 270) / (y - 60) * 22);
        if (y < snowLine(x)) {
            Rgb snow = shade ? p.snowShade : p.snowLit;
            // This shows on the lit side only, as shaded snow already has the colour mixed in. The
            // top 6 units stay plain.
            if (gully > 0.86f && y > top + 6) snow = mix(snow, p.snowShade, 0.5f);
            out = snow;
        } else {
            out = rockColour;
        }
    });
}

void drawRanges(Canvas& c, const Palette& p) {
    // The far range's top is never below y 330, so it covers the peak's foot along the horizon.
    c.paint(kLeft, 295, kRight, kHorizon + 1, [&](float x, float y, Rgb& out) {
        if (y >= nearRangeTop(x))
            out = p.nearRange;
        else if (y >= farRangeTop(x))
            out = p.farRange;
    });
}

void drawSea(Canvas& c, const Palette& p, TimeOfDay when) {
    c.paint(kLeft, kHorizon, kRight, kBottom, [&](float, float y, Rgb& out) {
        const float t = clamp01((y - kHorizon) / (kBottom - kHorizon));
        out = mix(p.seaFar, p.seaNear, std::pow(t, 0.8f));
    });
    // Ripples: short strokes of light, closer and longer towards the viewer.
    Random random(11);
    for (int i = 0; i < 900; ++i) {
        const float v = random.uniform();
        // Squaring v crowds the strokes towards the horizon: half of them fall in the upper
        // quarter of the sea. For v 0.5, y is 404.5 and depth about 0.26.
        const float y = kHorizon + 2 + (kBottom - kHorizon) * v * v;
        const float depth = (y - kHorizon) / (kBottom - kHorizon);
        const float x = random.between(kLeft, kRight);
        const float len = 3 + 26 * depth * random.between(0.5f, 1.0f), half = 0.35f + 0.9f * depth;
        const float alpha = random.between(0.25f, 0.6f);
        c.paint(x - len, y - 3, x + len, y + 3, [&](float sx, float sy, Rgb& out) {
            const float d = segmentDistance(sx, sy, {x - len / 2, y}, {x + len / 2, y});
            blend(out, p.waveLight, alpha * (1 - smoothstep(half * 0.5f, half * 1.5f, d)));
        });
    }
    // The path of the sun (or the moon) on the water.
    const int strokes = when == TimeOfDay::Day ? 260 : 340;
    for (int i = 0; i < strokes; ++i) {
        const float v = random.uniform();
        const float y = kHorizon + 2 + (kBottom - kHorizon) * v;
        const float spread = 10 + (y - kHorizon) * 0.32f;
        // The sum of three draws, rescaled to -1..1, gathers around 0. That keeps most glitter
        // near the middle of the path, and alpha falls to nothing at its edges.
        const float g = (random.uniform() + random.uniform() + random.uniform() - 1.5f) / 1.5f;
        // The path widens towards the viewer: at v 0.5 the spread is about 44, so strokes centre
        // between x 521 and 609.
        const float x = kSun.x + g * spread;
        const float len = 4 + 16 * v * random.between(0.4f, 1.0f), half = 0.5f + 1.1f * v;
        const float alpha = (1 - std::fabs(g)) * random.between(0.45f, 0.9f);
        c.paint(x - len, y - 4, x + len, y + 4, [&](float sx, float sy, Rgb& out) {
            const float d = segmentDistance(sx, sy, {x - len / 2, y}, {x + len / 2, y});
            blend(out, p.glitter, alpha * (1 - smoothstep(half * 0.5f, half * 1.5f, d)));
        });
    }
}

}  // namespace

void drawLandscape(Canvas& canvas, TimeOfDay when) {
    const Palette& p = when == TimeOfDay::Day ? kDay : kNight;
    drawSky(canvas, p, when);
    drawSunOrMoon(canvas, when);
    drawMist(canvas, p, false);
    drawPeak(canvas, p);
    drawRanges(canvas, p);
    // Painted after the peak and ranges so that these bands drift in front of them; the earlier
    // call put the others behind.
    drawMist(canvas, p, true);
    drawSea(canvas, p, when);
    drawBoat(canvas, p, when);
    drawGate(canvas, p);
    drawHeadland(canvas, p);
    drawPines(canvas, p);
    // Cranes come last, over everything else, and only by day.
    if (when == TimeOfDay::Day) {
        drawCrane(canvas, {430, 70}, 1.0f, true);
        drawCrane(canvas, {482, 104}, 0.8f, false);
        drawCrane(canvas, {392, 128}, 0.7f, false);
    }
}

}  // namespace zp::pictures
