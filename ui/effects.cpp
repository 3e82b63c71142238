#include "ui/effects.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

uint8_t toRank(float start, float ramp) {
    float span = 1.0f - ramp;
    float r = span > 0 ? start / span : 0.0f;
    return static_cast<uint8_t>(std::lround(clamp01(r) * 255.0f));
}

// Effect 35, "diagonal tiles": the picture is cut into square tiles of setting 6 pixels
// that open one diagonal after another from the top-left corner. Each tile grows as a
// square from its own centre with a soft edge of setting 10 pixels (0: a hard edge), and
// a tile's opening takes 1/n of the transition, n being setting 11, so about n diagonals
// are opening at any moment.
void diagonalTiles(const FxSettings& s, RevealMap& m) {
    const int tile = std::max<int>(1, s[6]);
    const float half = tile / 2.0f;
    const float soft = static_cast<float>(std::max<int>(0, s[10]));
    const float slice = 1.0f / static_cast<float>(std::max<int>(1, s[11]));
    const int cols = (m.width + tile - 1) / tile, rows = (m.height + tile - 1) / tile;
    const int lastDiagonal = std::max(1, cols + rows - 2);
    m.ramp = std::max(slice * soft / (half + soft), 1e-3f);
    for (int y = 0; y < m.height; ++y) {
        const int ty = y / tile;
        const float dy = std::fabs(y + 0.5f - (ty * tile + half));
        for (int x = 0; x < m.width; ++x) {
            const int tx = x / tile;
            const float dx = std::fabs(x + 0.5f - (tx * tile + half));
            const float tileStart = static_cast<float>(tx + ty) / lastDiagonal * (1.0f - slice);
            const float grow = std::max(dx, dy) / (half + soft);
            m.rank[static_cast<size_t>(y) * m.width + x] = toRank(tileStart + grow * slice, m.ramp);
        }
    }
}

// A fixed, well-mixed value in [0, 1) for a grain cell.
float grainNoise(uint32_t gx, uint32_t gy) {
    uint32_t h = gx * 0x8da6b343u ^ gy * 0xd8163841u;
    h ^= h >> 15; h *= 0x2c1b3c6du; h ^= h >> 12; h *= 0x297a2d39u; h ^= h >> 15;
    return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

// Effect 39, "centre dissolve": the picture blooms out of its centre through a fine grain.
// A pixel's order mixes its distance from the centre with the noise of its grain cell
// (setting 6 pixels square); setting 10 in twentieths weighs the distance, and each
// pixel fades in over setting 11 tenths of the transition.
void centreDissolve(const FxSettings& s, RevealMap& m) {
    const int grain = std::max<int>(1, s[6]);
    const float weight = clamp01(static_cast<float>(s[10]) / 20.0f);
    m.ramp = std::clamp(static_cast<float>(s[11]) / 10.0f, 0.05f, 1.0f);
    const float cx = m.width / 2.0f, cy = m.height / 2.0f;
    const float reach = std::max(1.0f, std::hypot(cx, cy));
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            const float radial = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / reach;
            const float noise = grainNoise(static_cast<uint32_t>(x / grain), static_cast<uint32_t>(y / grain));
            const float start = (weight * radial + (1.0f - weight) * noise) * (1.0f - m.ramp);
            m.rank[static_cast<size_t>(y) * m.width + x] = toRank(start, m.ramp);
        }
    }
}

struct EffectEntry {
    int number;
    EffectFn fn;
};

constexpr EffectEntry kEffects[] = {
    {35, diagonalTiles},
    {39, centreDissolve},
};

}  // namespace

EffectFn effectFor(int number) {
    for (const auto& e : kEffects)
        if (e.number == number) return e.fn;
    return diagonalTiles;
}

int transitionDurationMs(const FxSettings& s) {
    return std::clamp(s[7] * 50, kMinTransitionMs, kMaxTransitionMs);
}

RevealMap planReveal(const FxSettings& s, int width, int height) {
    RevealMap m;
    m.width = std::max(0, width);
    m.height = std::max(0, height);
    m.rank.assign(static_cast<size_t>(m.width) * m.height, 0);
    effectFor(s[5])(s, m);
    return m;
}

void coverageAt(const RevealMap& m, double u, uint8_t cover[256]) {
    const double ramp = std::max<double>(m.ramp, 1e-3);
    for (int r = 0; r < 256; ++r) {
        const double start = r / 255.0 * (1.0 - ramp);
        const double c = u >= 1.0 ? 1.0 : std::clamp((u - start) / ramp, 0.0, 1.0);
        cover[r] = static_cast<uint8_t>(std::lround(c * 255.0));
    }
}

}  // namespace zp
