/*
 * Paints the objects that stand in front of the scenery. Each function gives the canvas a box and
 * a callback that tests points against simple shapes: polygons, ellipses and distances to line
 * segments. Later tests and later paint calls overwrite earlier ones, so their order is the
 * stacking order. Shapes are written in scene coordinates, except the crane's, which have their
 * own origin and scale. A shape that grows past its box is cut off, so the boxes have to change
 * along with the numbers inside them.
 */
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "tools/pictures/landscape_parts.h"

namespace zp::pictures::scene {

// A shrine gate standing in the sea, with its wavering reflection.
void drawGate(Canvas& c, const Palette& p) {
    const float pillarHalf = 4.5f, left = kTorii - 33, right = kTorii + 33;
    const auto gateAt = [&](float x, float y) -> int {  // 0 none, 1 red, 2 dark cap
        const float u = (x - kTorii) / 56;
        // The fourth power keeps the cap nearly flat in the middle and curls its ends up: 0.4
        // higher at u = 0.5, 7 higher at the tips.
        const float capTop = 336 - 7 * u * u * u * u;
        if (std::fabs(u) <= 1 && y >= capTop && y <= capTop + 5) return 2;
        if (std::fabs(u) <= 0.94f && y > capTop + 5 && y <= 349) return 1;
        if (std::fabs(x - kTorii) <= 46 && y >= 362 && y <= 368) return 1;
        if (std::fabs(x - kTorii) <= 4 && y > 349 && y < 362) return 1;
        // The pillars spread towards the water: at kWaterLine the lean is about 4.5, putting their
        // centres near x 574.5 and 649.5.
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
        // Mirrors y at the water line and asks gateAt again, so the reflection follows any change
        // to the gate. Row 460 shows what stands at 444.
        const float my = 2 * kWaterLine - y;
        // The sideways shift depends on y alone, so whole rows slide by up to 2.2 and the outline
        // wavers.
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
            // Below by, vertical distance counts only 0.35, which stretches the glow down over the
            // water. Directly under the lantern, y 417 is 17 away but y 420 only 7, so the light
            // picks up again at the surface.
            const float d = std::hypot(x - bx - 9, (y - by + 18) * (y > by ? 0.35f : 1.0f));
            blend(out, {1.0f, 0.72f, 0.38f}, 0.42f * std::exp(-d / 16));
        });
    // The hull goes on after the glow, so it stays dark against it.
    const std::vector<Point> hull{{bx - 24, by - 4}, {bx + 22, by - 5}, {bx + 17, by + 2}, {bx - 19, by + 2}};
    c.paint(bx - 26, by - 30, bx + 26, by + 4, [&](float x, float y, Rgb& out) {
        if (insidePolygon(hull, x, y)) out = p.hull;
        // The fisherman and his pole.
        if (std::hypot(x - bx + 6, y - by + 9) < 2.2f ||
            segmentDistance(x, y, {bx - 6, by - 8}, {bx - 5, by - 4}) < 1.6f)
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
    // The box holds the whole outline: headlandTop never rises above y 421, and at x 380 it has
    // already dropped below kBottom.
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
        // The moss is between 2 and 6 units thick, following its own small wave.
        out = y < top + 4 + 2 * std::sin(x * 0.3f) ? p.moss : rock;
    });
}

namespace {

// A pine: a leaning trunk, branches, and flat layered tufts of needles.
struct Tuft {
    float x, y, rx, ry;
};
void drawPine(Canvas& c, const Palette& p, const std::vector<Point>& trunk, float baseHalf,
              const std::vector<std::pair<Point, Point>>& branches, const std::vector<Tuft>& tufts) {
    // Writing i + 1 < size keeps the loop from running on an empty list, where size - 1 would wrap
    // round.
    for (size_t i = 0; i + 1 < trunk.size(); ++i) {
        // Points run from root to tip. Each segment has one width, the larger of the two, so the
        // trunk thins in steps: a base of 7 over six points gives 7, 6.3 and so on down to 4.2.
        const float h0 = baseHalf * (1 - 0.6f * i / trunk.size()), h1 = baseHalf * (1 - 0.6f * (i + 1) / trunk.size());
        const Point a = trunk[i], b = trunk[i + 1];
        c.paint(std::min(a.x, b.x) - 12, std::min(a.y, b.y) - 12, std::max(a.x, b.x) + 12, std::max(a.y, b.y) + 12,
                [&](float x, float y, Rgb& out) {
                    const float d = segmentDistance(x, y, a, b);
                    if (d < std::max(h0, h1))
                        out = scaled(p.trunk, 0.92f + 0.08f * std::sin(y * 0.9f + x * 0.4f + 2 * std::sin(x)));
                });
    }
    for (auto [a, b] : branches)
        c.paint(std::min(a.x, b.x) - 4, std::min(a.y, b.y) - 4, std::max(a.x, b.x) + 4, std::max(a.y, b.y) + 4,
                [&](float x, float y, Rgb& out) {
                    if (segmentDistance(x, y, a, b) < 1.8f) out = p.trunk;
                });
    for (const Tuft& t : tufts)
        c.paint(t.x - t.rx - 3, t.y - t.ry - 3, t.x + t.rx + 3, t.y + t.ry + 3, [&](float x, float y, Rgb& out) {
            // Scales the tuft to a unit circle, so one radius test serves every width and height.
            const float nx = (x - t.x) / t.rx, ny = (y - t.y) / t.ry;
            // A ragged edge of needles.
            const float edge = 1 + 0.06f * std::sin(std::atan2(ny, nx) * 23) + 0.04f * std::sin(x * 1.7f);
            const float r = std::sqrt(nx * nx + ny * ny);
            if (r > edge) return;
            // Light comes from above: ny -0.5 gives 0.6, squared to 0.36 in the mix, while points
            // from ny 0.17 downwards get none.
            const float light = clamp01(-ny * 0.9f + 0.15f) * (1 - smoothstep(0.6f, 1.0f, r) * 0.3f);
            Rgb needles = mix(p.needles, p.needlesLit, light * light);
            needles = scaled(needles, 0.9f + 0.1f * std::sin(x * 2.3f + y * 1.1f));
            out = needles;
        });
}

}  // namespace

void drawPines(Canvas& c, const Palette& p) {
    // The root at y 432 lies some 7 units below the headland's surface there, so the trunk never
    // seems to float.
    drawPine(c, p, {{92, 432}, {104, 400}, {126, 368}, {150, 338}, {164, 306}, {170, 282}}, 7,
             {{{150, 338}, {205, 330}}, {{126, 368}, {88, 352}}, {{164, 306}, {212, 296}}, {{168, 290}, {135, 274}}},
             {{222, 326, 40, 11},
              {86, 346, 34, 10},
              {172, 272, 32, 10},
              {224, 292, 30, 9},
              {132, 270, 24, 8},
              {160, 336, 26, 8}});
    drawPine(c, p, {{28, 440}, {22, 410}, {26, 380}, {18, 352}}, 5, {{{24, 390}, {54, 378}}},
             {{18, 346, 30, 9}, {58, 376, 22, 7}, {2, 378, 20, 6}});
}

// A crane in flight, heading left; `size` 1 is some 50 px from wing tip to tail.
void drawCrane(Canvas& c, Point at, float size, bool wingsUp) {
    // Undoes position and size, so all the numbers below are for a crane of size 1 at the origin,
    // line widths included. With size 0.8 at (482, 104), the point (490, 112) becomes (10, 10).
    // Size must not be 0.
    const auto local = [&](float x, float y) { return Point{(x - at.x) / size, (y - at.y) / size}; };
    const std::vector<Point> nearWing =
        wingsUp ? std::vector<Point>{{-6, -1}, {-3, -11}, {3, -21}, {12, -28}, {11, -18}, {7, -8}, {4, -1}}
                : std::vector<Point>{{-6, 0}, {-2, 10}, {5, 18}, {13, 22}, {10, 12}, {6, 4}, {4, 0}};
    const std::vector<Point> farWing =
        wingsUp ? std::vector<Point>{{-2, -2}, {2, -9}, {9, -15}, {16, -18}, {13, -10}, {6, -2}}
                : std::vector<Point>{{-2, 1}, {3, 8}, {10, 12}, {17, 13}, {12, 6}, {6, 1}};
    const Rgb white{0.98f, 0.98f, 0.96f}, grey{0.80f, 0.82f, 0.84f}, black{0.08f, 0.08f, 0.10f};
    // The farthest points are the raised wing tip at 28 and the bill at about 28, so 32 leaves a
    // margin.
    const float reach = 32 * size;
    c.paint(at.x - reach, at.y - reach, at.x + reach, at.y + reach, [&](float x, float y, Rgb& out) {
        const Point q = local(x, y);
        // Measures how far a point is towards the wing tip, whichever way the wings point; beyond
        // 11 the feathers are black.
        const float tipFar = wingsUp ? -q.y : q.y;
        if (insidePolygon(farWing, q.x, q.y)) out = tipFar > 11 ? black : grey;
        if (segmentDistance(q.x, q.y, {8, 1}, {25, 3}) < 0.7f) out = black;                                    // legs
        if (std::hypot((q.x - 1) / 10.5f, (q.y) / 3.6f) < 1) out = white;                                      // body
        if (segmentDistance(q.x, q.y, {-8, -1}, {-19, -3.5f}) < 1.3f) out = black;                             // neck
        if (std::hypot(q.x + 20.5f, q.y + 3.6f) < 1.9f) out = white;                                           // head
        if (std::hypot(q.x + 20.6f, q.y + 4.9f) < 1.0f) out = Rgb{0.85f, 0.12f, 0.12f};                        // crown
        if (segmentDistance(q.x, q.y, {-22, -3.5f}, {-27.5f, -2.6f}) < 0.55f) out = Rgb{0.45f, 0.42f, 0.30f};  // bill
        // After body and neck, so the near wing covers them, while the far wing was painted first
        // and stays behind.
        if (insidePolygon(nearWing, q.x, q.y)) {
            const float tip = wingsUp ? -q.y : q.y;
            out = tip > 17 ? black : white;
        }
        if (segmentDistance(q.x, q.y, {9, 0}, {13, 1.5f}) < 1.2f) out = black;  // tail
    });
}

}  // namespace zp::pictures::scene
