/*
 * Paints a folding fan point by point: distance and angle from the pivot decide whether a point is
 * guard, stick, paper edge or painted paper, and a point that is none of these keeps its colour.
 * drawFan picks a palette, scatters the flecks once, then hands the canvas one callback for the
 * rest. That callback returns early for guards, sticks and edge, so the order of its tests decides
 * what lies on top. Painted paper is layered as gradient, flecks, orb and sea, with the pleat
 * shading applied last.
 */
#include "tools/pictures/fan.h"

#include <cmath>

namespace zp::pictures {

namespace {

constexpr Point kPivot{240, 286};
constexpr float kOuter = 262, kInner = 96, kHalfAngle = 1.12f;  // radians either side of upright
constexpr int kPleats = 18;
constexpr Point kOrb{240, 104};

// Filled by position in paletteFor, so reordering these fields means reordering all three tables
// there.
struct FanPalette {
    Rgb paperTop, paperBottom, orb, orbRim, wave, waveLine, fleck, stick, edge;
    float orbRadius;
};

const FanPalette& paletteFor(FanScene scene) {
    static const FanPalette sun{{0.93f, 0.82f, 0.58f}, {0.98f, 0.93f, 0.80f},
                                {0.80f, 0.16f, 0.13f}, {0.90f, 0.35f, 0.22f},
                                {0.12f, 0.27f, 0.50f}, {0.93f, 0.90f, 0.80f},
                                {0.85f, 0.66f, 0.28f}, {0.22f, 0.10f, 0.07f},
                                {0.78f, 0.60f, 0.26f}, 44};
    static const FanPalette moon{{0.05f, 0.07f, 0.20f}, {0.12f, 0.15f, 0.33f},
                                 {0.93f, 0.92f, 0.84f}, {0.70f, 0.74f, 0.86f},
                                 {0.22f, 0.29f, 0.50f}, {0.66f, 0.71f, 0.84f},
                                 {0.78f, 0.80f, 0.86f}, {0.22f, 0.10f, 0.07f},
                                 {0.70f, 0.72f, 0.78f}, 40};
    static const FanPalette dusk{{0.62f, 0.30f, 0.38f}, {0.95f, 0.62f, 0.42f},
                                 {0.98f, 0.80f, 0.40f}, {0.99f, 0.90f, 0.60f},
                                 {0.30f, 0.22f, 0.42f}, {0.95f, 0.75f, 0.60f},
                                 {0.98f, 0.85f, 0.50f}, {0.22f, 0.10f, 0.07f},
                                 {0.80f, 0.62f, 0.30f}, 42};
    return scene == FanScene::Sun ? sun : scene == FanScene::Moon ? moon : dusk;
}

// Overlapping scales of concentric arcs, the old wave pattern: which ring of which scale
// shows at (x, y), as the distance into the ring pattern, in units of the scale's radius.
float waveRing(float x, float y, float radius) {
    const float rowStep = radius / 2;
    // Only the part of a scale above its centre shows, so the centre lies at most one radius below
    // y. Starting from the lowest such row lets nearer scales hide those behind. With radius 22
    // and y 15 the search starts at row 3, centre 33.
    const int lastRow = static_cast<int>(std::floor(y / rowStep)) + 2;
    for (int row = lastRow; row >= lastRow - 4; --row) {
        const float cy = row * rowStep;
        const float offset = (row & 1) ? radius : 0;
        const float cx = std::round((x - offset) / (2 * radius)) * 2 * radius + offset;
        const float d = std::hypot(x - cx, y - cy);
        if (d < radius && y <= cy + 0.001f) return d / radius;
    }
    // Small gaps between scales end here; drawFan turns 1 into band 0 and paints them as line.
    return 1;
}

}  // namespace

void drawFan(Canvas& canvas, FanScene scene) {
    const FanPalette& p = paletteFor(scene);
    const float pleatAngle = 2 * kHalfAngle / kPleats;
    Random random(5);
    struct Fleck {
        float x, y, size;
    };
    std::vector<Fleck> flecks;
    for (int i = 0; i < 90; ++i)
        flecks.push_back({random.between(0, kFanWidth), random.between(0, 190), random.between(0.8f, 2.4f)});

    canvas.paintAll([&](float x, float y, Rgb& out) {
        const float dx = x - kPivot.x, dy = kPivot.y - y;
        // With dx first, atan2 gives 0 for straight up and positive angles to the right.
        const float r = std::hypot(dx, dy), angle = std::atan2(dx, dy);
        const bool withinSpan = std::fabs(angle) <= kHalfAngle;

        // The sticks below the paper, the two guards the full length of the fan.
        const float guard = std::fabs(std::fabs(angle) - kHalfAngle) * r;
        // The angle limit matters near the pivot, where even a wide angle is a short distance: at
        // r = 2 the width test alone would accept angles up to 2.72.
        if (r <= kOuter + 2 && guard < 3.2f && std::fabs(angle) < kHalfAngle + 0.05f) {
            out = scaled(p.stick, 1.0f + 0.25f * (1 - guard / 3.2f));
            return;
        }
        if (!withinSpan || r > kOuter) return;
        if (r < kInner) {
            const float k = (angle + kHalfAngle) / pleatAngle;
            const float toStick = std::fabs(k - std::round(k)) * pleatAngle * r;
            // Sticks lie on the fold lines, where k is whole. They are about 12 apart at the paper
            // and merge below r of about 32.
            if (toStick < 1.6f + r * 0.012f) out = scaled(p.stick, 0.85f + 0.3f * (r / kInner));
            if (r < 7) out = p.edge;
            return;
        }
        // Paper: the painting, then the folds.
        if (r > kOuter - 3.5f || r < kInner + 3) {
            out = p.edge;
            return;
        }
        Rgb paint = mix(p.paperTop, p.paperBottom, clamp01((y - 20) / 200));
        for (const Fleck& f : flecks)
            if (std::fabs(x - f.x) < f.size && std::fabs(y - f.y) < f.size * 0.7f) paint = mix(paint, p.fleck, 0.8f);
        const float dOrb = std::hypot(x - kOrb.x, y - kOrb.y);
        if (scene == FanScene::Moon)
            paint = mix(paint, p.orbRim, 0.35f * std::exp(-(dOrb - p.orbRadius) / 22) * (dOrb > p.orbRadius));
        if (dOrb < p.orbRadius) paint = mix(p.orb, p.orbRim, smoothstep(p.orbRadius * 0.6f, p.orbRadius, dOrb) * 0.5f);
        const float seaTop = 176 + 10 * std::sin(x * 0.035f);
        if (y > seaTop) {
            const float ring = waveRing(x, y - seaTop, 22);
            const float band = std::fmod(ring * 4.0f, 1.0f);
            paint = band < 0.28f ? p.waveLine : p.wave;
            if (y < seaTop + 2.5f) paint = p.waveLine;
        }
        const float k = (angle + kHalfAngle) / pleatAngle;
        const float fold = k - std::floor(k);
        const bool odd = static_cast<int>(std::floor(k)) & 1;
        // Neighbouring pleats shade in opposite directions. At angle 0.06, k is about 9.48: pleat
        // 9 is odd, so the shade is about 0.91.
        const float shade = odd ? 0.86f + 0.10f * fold : 1.0f - 0.08f * fold;
        out = scaled(paint, shade);
    });
}

}  // namespace zp::pictures
