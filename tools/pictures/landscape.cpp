#include "tools/pictures/landscape.h"

#include <cmath>
#include <vector>

namespace zp::pictures {

namespace {

constexpr float kHorizon = 350;
constexpr Point kSun{565, 122};
constexpr float kTorii = 612;       // the gate's centre line
constexpr float kWaterLine = 452;   // where its pillars stand in the sea
constexpr float kLeft = -20, kRight = kBlockWidth + 20, kTop = -20, kBottom = kBlockHeight + 20;

struct Palette {
    Rgb skyTop, skyMiddle, skyHorizon, glow;
    Rgb mist;
    float mistAlpha;
    Rgb peakLit, peakShade, peakHaze, snowLit, snowShade;
    Rgb farRange, nearRange;
    Rgb seaNear, seaFar, waveLight, glitter;
    Rgb gate, gateTop;
    Rgb rock, moss, trunk, needles, needlesLit;
    Rgb hull;
};

const Palette kDay{
    {0.47f, 0.66f, 0.84f}, {0.78f, 0.85f, 0.90f}, {0.99f, 0.89f, 0.76f}, {1.0f, 0.86f, 0.62f},
    {1.0f, 0.98f, 0.95f}, 0.78f,
    {0.38f, 0.47f, 0.66f}, {0.29f, 0.37f, 0.56f}, {0.62f, 0.70f, 0.80f}, {0.98f, 0.98f, 1.0f}, {0.80f, 0.85f, 0.94f},
    {0.63f, 0.72f, 0.80f}, {0.44f, 0.56f, 0.64f},
    {0.14f, 0.31f, 0.50f}, {0.56f, 0.72f, 0.80f}, {0.88f, 0.95f, 0.97f}, {0.97f, 0.60f, 0.40f},
    {0.83f, 0.26f, 0.16f}, {0.16f, 0.10f, 0.10f},
    {0.30f, 0.26f, 0.24f}, {0.38f, 0.44f, 0.26f}, {0.30f, 0.20f, 0.15f}, {0.11f, 0.25f, 0.17f}, {0.24f, 0.40f, 0.25f},
    {0.28f, 0.18f, 0.12f}};

const Palette kNight{
    {0.02f, 0.03f, 0.11f}, {0.06f, 0.08f, 0.22f}, {0.17f, 0.19f, 0.35f}, {0.55f, 0.60f, 0.78f},
    {0.42f, 0.47f, 0.66f}, 0.32f,
    {0.12f, 0.14f, 0.28f}, {0.07f, 0.08f, 0.19f}, {0.14f, 0.16f, 0.30f}, {0.72f, 0.78f, 0.92f}, {0.40f, 0.46f, 0.63f},
    {0.12f, 0.14f, 0.27f}, {0.08f, 0.10f, 0.20f},
    {0.02f, 0.03f, 0.10f}, {0.10f, 0.13f, 0.28f}, {0.30f, 0.35f, 0.55f}, {0.98f, 0.93f, 0.74f},
    {0.27f, 0.08f, 0.09f}, {0.05f, 0.03f, 0.05f},
    {0.05f, 0.05f, 0.08f}, {0.07f, 0.09f, 0.11f}, {0.05f, 0.04f, 0.05f}, {0.03f, 0.06f, 0.06f}, {0.12f, 0.16f, 0.22f},
    {0.04f, 0.03f, 0.04f}};

// The peak's outline: a flat crater rim, then long concave slopes.
float peakTop(float x) {
    const float dx = std::fabs(x - 270);
    if (dx < 22) return 96 + 1.5f * std::sin(x * 0.5f);
    const float u = std::min((dx - 22) / 330, 1.0f);
    return 96 + (kHorizon - 96) * std::pow(u, 0.72f) + 1.2f * std::sin(x * 0.21f);
}

float snowLine(float x) {
    const float dx = x - 270;
    return 168 + 14 * std::sin(dx * 0.085f) + 9 * std::sin(dx * 0.23f + 1) + 0.12f * std::fabs(dx);
}

float farRangeTop(float x) { return 316 + 9 * std::sin(x * 0.021f + 1) + 5 * std::sin(x * 0.061f); }
float nearRangeTop(float x) {
    return 333 + 7 * std::sin(x * 0.033f + 2) + 4 * std::sin(x * 0.097f) + std::max(0.0f, x - 330) * 0.35f;
}
float headlandTop(float x) { return 424 + 0.0013f * (x - 45) * (x - 45) + 3 * std::sin(x * 0.11f); }

void drawSky(Canvas& c, const Palette& p, TimeOfDay when) {
    c.paint(kLeft, kTop, kRight, kHorizon + 1, [&](float x, float y, Rgb& out) {
        const float t = clamp01((y - kTop) / (kHorizon - kTop));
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
    for (const Band& b : front ? std::vector<Band>(std::begin(ahead), std::end(ahead))
                               : std::vector<Band>(std::begin(behind), std::end(behind)))
        c.paint(b.x0 - b.half, b.y - 3 * b.half, b.x1 + b.half, b.y + 3 * b.half, [&](float x, float y, Rgb& out) {
            const float d = segmentDistance(x, y, {b.x0, b.y}, {b.x1, b.y});
            blend(out, p.mist, p.mistAlpha * (1 - smoothstep(b.half * 0.4f, b.half * 1.6f, d)));
        });
}

void drawPeak(Canvas& c, const Palette& p) {
    c.paint(-70, 90, 610, kHorizon + 1, [&](float x, float y, Rgb& out) {
        const float top = peakTop(x);
        if (y < top) return;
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
            if (gully > 0.86f && y > top + 6) snow = mix(snow, p.snowShade, 0.5f);
            out = snow;
        } else {
            out = rockColour;
        }
    });
}

void drawRanges(Canvas& c, const Palette& p) {
    c.paint(kLeft, 295, kRight, kHorizon + 1, [&](float x, float y, Rgb& out) {
        if (y >= nearRangeTop(x)) out = p.nearRange;
        else if (y >= farRangeTop(x)) out = p.farRange;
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
        const float g = (random.uniform() + random.uniform() + random.uniform() - 1.5f) / 1.5f;
        const float x = kSun.x + g * spread;
        const float len = 4 + 16 * v * random.between(0.4f, 1.0f), half = 0.5f + 1.1f * v;
        const float alpha = (1 - std::fabs(g)) * random.between(0.45f, 0.9f);
        c.paint(x - len, y - 4, x + len, y + 4, [&](float sx, float sy, Rgb& out) {
            const float d = segmentDistance(sx, sy, {x - len / 2, y}, {x + len / 2, y});
            blend(out, p.glitter, alpha * (1 - smoothstep(half * 0.5f, half * 1.5f, d)));
        });
    }
}

// A shrine gate standing in the sea, with its wavering reflection.
void drawGate(Canvas& c, const Palette& p) {
    const float pillarHalf = 4.5f, left = kTorii - 33, right = kTorii + 33;
    const auto gateAt = [&](float x, float y) -> int {  // 0 none, 1 red, 2 dark cap
        const float u = (x - kTorii) / 56;
        const float capTop = 336 - 7 * u * u * u * u;
        if (std::fabs(u) <= 1 && y >= capTop && y <= capTop + 5) return 2;
        if (std::fabs(u) <= 0.94f && y > capTop + 5 && y <= 349) return 1;
        if (std::fabs(x - kTorii) <= 46 && y >= 362 && y <= 368) return 1;
        if (std::fabs(x - kTorii) <= 4 && y > 349 && y < 362) return 1;
        const float lean = (y - 340) * 0.04f;
        if ((std::fabs(x - (left - lean)) <= pillarHalf || std::fabs(x - (right + lean)) <= pillarHalf) && y > 349 &&
            y <= kWaterLine)
            return 1;
        return 0;
    };
    c.paint(kTorii - 60, 325, kTorii + 60, kWaterLine + 1, [&](float x, float y, Rgb& out) {
        const int part = gateAt(x, y);
        if (part == 0) return;
        Rgb colour = part == 2 ? p.gateTop : p.gate;
        // Rounded pillars: lit from the right.
        colour = scaled(colour, 0.9f + 0.1f * std::sin((x - kTorii) * 0.7f));
        out = colour;
    });
    c.paint(kTorii - 60, kWaterLine, kTorii + 60, kWaterLine + 120, [&](float x, float y, Rgb& out) {
        const float my = 2 * kWaterLine - y;
        const float wx = x + 2.2f * std::sin(y * 0.9f);
        const int part = gateAt(wx, my);
        if (part == 0) return;
        blend(out, part == 2 ? p.gateTop : p.gate, 0.45f * (1 - smoothstep(kWaterLine, kWaterLine + 115, y)));
    });
    // Foam where the pillars meet the water.
    for (float px : {left - 4.5f, right + 4.5f})
        c.paint(px - 12, kWaterLine - 3, px + 12, kWaterLine + 3, [&](float x, float y, Rgb& out) {
            const float d = segmentDistance(x, y, {px - 8, kWaterLine}, {px + 8, kWaterLine});
            blend(out, p.waveLight, 0.7f * (1 - smoothstep(0.4f, 1.6f, d)));
        });
}

// A small fishing boat; at night its lantern is lit.
void drawBoat(Canvas& c, const Palette& p, TimeOfDay when) {
    const float bx = 452, by = 418;
    if (when == TimeOfDay::Night)
        c.paint(bx - 60, by - 60, bx + 60, by + 90, [&](float x, float y, Rgb& out) {
            const float d = std::hypot(x - bx - 9, (y - by + 18) * (y > by ? 0.35f : 1.0f));
            blend(out, {1.0f, 0.72f, 0.38f}, 0.42f * std::exp(-d / 16));
        });
    const std::vector<Point> hull{{bx - 24, by - 4}, {bx + 22, by - 5}, {bx + 17, by + 2}, {bx - 19, by + 2}};
    c.paint(bx - 26, by - 30, bx + 26, by + 4, [&](float x, float y, Rgb& out) {
        if (insidePolygon(hull, x, y)) out = p.hull;
        // The fisherman and his pole.
        if (std::hypot(x - bx + 6, y - by + 9) < 2.2f || segmentDistance(x, y, {bx - 6, by - 8}, {bx - 5, by - 4}) < 1.6f)
            out = p.hull;
        if (segmentDistance(x, y, {bx - 5, by - 9}, {bx - 22, by - 26}) < 0.45f) out = p.hull;
        if (segmentDistance(x, y, {bx + 9, by - 5}, {bx + 9, by - 15}) < 0.5f) out = p.hull;
    });
    c.paint(bx + 5, by - 22, bx + 13, by - 14, [&](float x, float y, Rgb& out) {
        if (std::hypot(x - bx - 9, y - by + 17) < 2.4f)
            out = when == TimeOfDay::Night ? Rgb{1.0f, 0.85f, 0.55f} : Rgb{0.75f, 0.30f, 0.20f};
    });
}

void drawHeadland(Canvas& c, const Palette& p) {
    c.paint(kLeft, 400, 380, kBottom, [&](float x, float y, Rgb& out) {
        const float top = headlandTop(x);
        if (y < top - 2.5f) return;
        if (y < top) {  // foam where the sea meets the rock
            if (x > 150) blend(out, p.waveLight, 0.55f * smoothstep(150, 200, x));
            return;
        }
        // Lit from above, darker towards the water.
        const float depth = smoothstep(top, top + 110, y);
        const float grain = std::sin(x * 0.13f + y * 0.05f) * std::sin(y * 0.21f - x * 0.04f);
        Rgb rock = scaled(p.rock, (1.12f - 0.4f * depth) * (0.94f + 0.06f * grain));
        out = y < top + 4 + 2 * std::sin(x * 0.3f) ? p.moss : rock;
    });
}

// A pine: a leaning trunk, branches, and flat layered tufts of needles.
struct Tuft {
    float x, y, rx, ry;
};
void drawPine(Canvas& c, const Palette& p, const std::vector<Point>& trunk, float baseHalf,
              const std::vector<std::pair<Point, Point>>& branches, const std::vector<Tuft>& tufts) {
    for (size_t i = 0; i + 1 < trunk.size(); ++i) {
        const float h0 = baseHalf * (1 - 0.6f * i / trunk.size()), h1 = baseHalf * (1 - 0.6f * (i + 1) / trunk.size());
        const Point a = trunk[i], b = trunk[i + 1];
        c.paint(std::min(a.x, b.x) - 12, std::min(a.y, b.y) - 12, std::max(a.x, b.x) + 12, std::max(a.y, b.y) + 12,
                [&](float x, float y, Rgb& out) {
                    const float d = segmentDistance(x, y, a, b);
                    if (d < std::max(h0, h1)) out = scaled(p.trunk, 0.92f + 0.08f * std::sin(y * 0.9f + x * 0.4f + 2 * std::sin(x)));
                });
    }
    for (auto [a, b] : branches)
        c.paint(std::min(a.x, b.x) - 4, std::min(a.y, b.y) - 4, std::max(a.x, b.x) + 4, std::max(a.y, b.y) + 4,
                [&](float x, float y, Rgb& out) {
                    if (segmentDistance(x, y, a, b) < 1.8f) out = p.trunk;
                });
    for (const Tuft& t : tufts)
        c.paint(t.x - t.rx - 3, t.y - t.ry - 3, t.x + t.rx + 3, t.y + t.ry + 3, [&](float x, float y, Rgb& out) {
            const float nx = (x - t.x) / t.rx, ny = (y - t.y) / t.ry;
            // A ragged edge of needles.
            const float edge = 1 + 0.06f * std::sin(std::atan2(ny, nx) * 23) + 0.04f * std::sin(x * 1.7f);
            const float r = std::sqrt(nx * nx + ny * ny);
            if (r > edge) return;
            const float light = clamp01(-ny * 0.9f + 0.15f) * (1 - smoothstep(0.6f, 1.0f, r) * 0.3f);
            Rgb needles = mix(p.needles, p.needlesLit, light * light);
            needles = scaled(needles, 0.9f + 0.1f * std::sin(x * 2.3f + y * 1.1f));
            out = needles;
        });
}

void drawPines(Canvas& c, const Palette& p) {
    drawPine(c, p, {{92, 432}, {104, 400}, {126, 368}, {150, 338}, {164, 306}, {170, 282}}, 7,
             {{{150, 338}, {205, 330}}, {{126, 368}, {88, 352}}, {{164, 306}, {212, 296}}, {{168, 290}, {135, 274}}},
             {{222, 326, 40, 11}, {86, 346, 34, 10}, {172, 272, 32, 10}, {224, 292, 30, 9}, {132, 270, 24, 8},
              {160, 336, 26, 8}});
    drawPine(c, p, {{28, 440}, {22, 410}, {26, 380}, {18, 352}}, 5, {{{24, 390}, {54, 378}}},
             {{18, 346, 30, 9}, {58, 376, 22, 7}, {2, 378, 20, 6}});
}

// A crane in flight, heading left; `size` 1 is some 50 px from wing tip to tail.
void drawCrane(Canvas& c, Point at, float size, bool wingsUp) {
    const auto local = [&](float x, float y) { return Point{(x - at.x) / size, (y - at.y) / size}; };
    const std::vector<Point> nearWing = wingsUp
        ? std::vector<Point>{{-6, -1}, {-3, -11}, {3, -21}, {12, -28}, {11, -18}, {7, -8}, {4, -1}}
        : std::vector<Point>{{-6, 0}, {-2, 10}, {5, 18}, {13, 22}, {10, 12}, {6, 4}, {4, 0}};
    const std::vector<Point> farWing = wingsUp
        ? std::vector<Point>{{-2, -2}, {2, -9}, {9, -15}, {16, -18}, {13, -10}, {6, -2}}
        : std::vector<Point>{{-2, 1}, {3, 8}, {10, 12}, {17, 13}, {12, 6}, {6, 1}};
    const Rgb white{0.98f, 0.98f, 0.96f}, grey{0.80f, 0.82f, 0.84f}, black{0.08f, 0.08f, 0.10f};
    const float reach = 32 * size;
    c.paint(at.x - reach, at.y - reach, at.x + reach, at.y + reach, [&](float x, float y, Rgb& out) {
        const Point q = local(x, y);
        const float tipFar = wingsUp ? -q.y : q.y;
        if (insidePolygon(farWing, q.x, q.y)) out = tipFar > 11 ? black : grey;
        if (segmentDistance(q.x, q.y, {8, 1}, {25, 3}) < 0.7f) out = black;                          // legs
        if (std::hypot((q.x - 1) / 10.5f, (q.y) / 3.6f) < 1) out = white;                               // body
        if (segmentDistance(q.x, q.y, {-8, -1}, {-19, -3.5f}) < 1.3f) out = black;                      // neck
        if (std::hypot(q.x + 20.5f, q.y + 3.6f) < 1.9f) out = white;                                   // head
        if (std::hypot(q.x + 20.6f, q.y + 4.9f) < 1.0f) out = Rgb{0.85f, 0.12f, 0.12f};               // crown
        if (segmentDistance(q.x, q.y, {-22, -3.5f}, {-27.5f, -2.6f}) < 0.55f) out = Rgb{0.45f, 0.42f, 0.30f};  // bill
        if (insidePolygon(nearWing, q.x, q.y)) {
            const float tip = wingsUp ? -q.y : q.y;
            out = tip > 17 ? black : white;
        }
        if (segmentDistance(q.x, q.y, {9, 0}, {13, 1.5f}) < 1.2f) out = black;                          // tail
    });
}

}  // namespace

void drawLandscape(Canvas& canvas, TimeOfDay when) {
    const Palette& p = when == TimeOfDay::Day ? kDay : kNight;
    drawSky(canvas, p, when);
    drawSunOrMoon(canvas, when);
    drawMist(canvas, p, false);
    drawPeak(canvas, p);
    drawRanges(canvas, p);
    drawMist(canvas, p, true);
    drawSea(canvas, p, when);
    drawBoat(canvas, p, when);
    drawGate(canvas, p);
    drawHeadland(canvas, p);
    drawPines(canvas, p);
    if (when == TimeOfDay::Day) {
        drawCrane(canvas, {430, 70}, 1.0f, true);
        drawCrane(canvas, {482, 104}, 0.8f, false);
        drawCrane(canvas, {392, 128}, 0.7f, false);
    }
}

void drawFrame(Canvas& canvas, float left, float top, float right, float bottom, float width) {
    const Rgb lacquer{0.16f, 0.05f, 0.04f}, goldLight{0.95f, 0.82f, 0.50f}, gold{0.80f, 0.63f, 0.30f},
        goldDark{0.55f, 0.41f, 0.17f}, vermilion{0.72f, 0.20f, 0.13f};
    canvas.paintAll([&](float x, float y, Rgb& out) {
        const float w = right - left, h = bottom - top;
        x -= left;
        y -= top;
        const float d = std::min(std::min(x, y), std::min(w - x, h - y));
        if (d >= width) return;
        const float band = d / width;  // 0 outside edge .. 1 inside edge
        const bool topLeft = std::min(x, y) <= std::min(w - x, h - y);
        const bool corner = std::min(x, w - x) < width * 2.4f && std::min(y, h - y) < width * 2.4f;
        if (band < 0.2f) out = lacquer;
        else if (band < 0.6f) out = corner ? goldLight : (topLeft ? mix(gold, goldLight, 0.5f) : mix(gold, goldDark, 0.5f));
        else if (band < 0.8f) {
            // A beaded line: gold dots on lacquer.
            const float along = (std::fabs(x - w / 2) > std::fabs(y - h / 2) * w / h) ? y : x;
            out = corner || std::fmod(along + 1000, 6.0f) < 2.0f ? gold : lacquer;
        } else {
            out = vermilion;
        }
    });
}

}  // namespace zp::pictures
