#pragma once
// What the pieces of the block's scene share: where things stand, and the colours of day and night.
#include <cmath>

#include "tools/pictures/landscape.h"

namespace zp::pictures::scene {

inline constexpr float kHorizon = 350;
inline constexpr Point kSun{565, 122};    // by night the moon
inline constexpr float kTorii = 612;      // the gate's centre line
inline constexpr float kWaterLine = 452;  // where its pillars stand in the sea
inline constexpr float kLeft = -20, kRight = kBlockWidth + 20, kTop = -20, kBottom = kBlockHeight + 20;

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

inline float headlandTop(float x) { return 424 + 0.0013f * (x - 45) * (x - 45) + 3 * std::sin(x * 0.11f); }

// The figures in front of the scenery, drawn in this order.
void drawBoat(Canvas& c, const Palette& p, TimeOfDay when);
void drawGate(Canvas& c, const Palette& p);
void drawHeadland(Canvas& c, const Palette& p);
void drawPines(Canvas& c, const Palette& p);
void drawCrane(Canvas& c, Point at, float size, bool wingsUp);

}  // namespace zp::pictures::scene
