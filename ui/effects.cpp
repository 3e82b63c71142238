#include "ui/effects.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "ui/band_pool.h"

namespace zp {

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Rounds v in [0, 255] to the nearest whole number, halves away from zero: lround's
// result, without the call (v + 0.5 is exact in double).
uint8_t roundRank(float v) { return static_cast<uint8_t>(static_cast<int>(static_cast<double>(v) + 0.5)); }

uint8_t toRank(float start, float ramp) {
    float span = 1.0f - ramp;
    float r = span > 0 ? start / span : 0.0f;
    return roundRank(clamp01(r) * 255.0f);
}

// hypot of two floats rounded to float: the squares are exact in double, and the double
// root rounded to float is the C library's hypotf, at a fraction of its cost.
float hypotOf(float x, float y) {
    return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

// Effect 35, "diagonal tiles": the picture is cut into square tiles of setting 6 pixels
// that open one diagonal after another from the top-left corner. Each tile grows as a
// square from its own centre with a soft edge of setting 10 pixels (0: a hard edge), and
// a tile's opening takes 1/n of the transition, n being setting 11, so about n diagonals
// are opening at any moment.
float diagonalTilesRamp(const FxSettings& s) {
    const int tile = std::max<int>(1, s[6]);
    const float half = tile / 2.0f;
    const float soft = static_cast<float>(std::max<int>(0, s[10]));
    const float slice = 1.0f / static_cast<float>(std::max<int>(1, s[11]));
    return std::max(slice * soft / (half + soft), 1e-3f);
}

void diagonalTilesRows(const FxSettings& s, RevealMap& m, int y0, int y1) {
    const int tile = std::max<int>(1, s[6]);
    const float half = tile / 2.0f;
    const float soft = static_cast<float>(std::max<int>(0, s[10]));
    const float slice = 1.0f / static_cast<float>(std::max<int>(1, s[11]));
    const int cols = (m.width + tile - 1) / tile, rows = (m.height + tile - 1) / tile;
    const int lastDiagonal = std::max(1, cols + rows - 2);
    const int left = m.part.x, right = m.part.right();
    for (int y = y0; y < y1; ++y) {
        const int ty = y / tile;
        const float dy = std::fabs(y + 0.5f - (ty * tile + half));
        uint8_t* out = m.rank.data() + static_cast<size_t>(y - m.part.y) * m.part.w;
        for (int tx = left / tile, x0 = tx * tile; x0 < right; ++tx, x0 += tile) {
            const float tileStart = static_cast<float>(tx + ty) / lastDiagonal * (1.0f - slice);
            const int x1 = std::min(right, x0 + tile);
            for (int x = std::max(left, x0); x < x1; ++x) {
                const float dx = std::fabs(x + 0.5f - (tx * tile + half));
                const float grow = std::max(dx, dy) / (half + soft);
                out[x - left] = toRank(tileStart + grow * slice, m.ramp);
            }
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
float centreDissolveRamp(const FxSettings& s) { return std::clamp(static_cast<float>(s[11]) / 10.0f, 0.05f, 1.0f); }

void centreDissolveRows(const FxSettings& s, RevealMap& m, int y0, int y1) {
    const int grain = std::max<int>(1, s[6]);
    const float weight = clamp01(static_cast<float>(s[10]) / 20.0f);
    const float cx = m.width / 2.0f, cy = m.height / 2.0f;
    const float reach = std::max(1.0f, std::hypot(cx, cy));
    const float span = 1.0f - m.ramp;
    const int left = m.part.x, right = m.part.right(), w = m.part.w;
    // One row at a time in straight loops of plain arithmetic, which the compiler runs
    // several pixels at a time; the results are those of toRank pixel by pixel.
    std::vector<float> start(static_cast<size_t>(w));
    for (int y = y0; y < y1; ++y) {
        const float dy = y + 0.5f - cy;
        const auto gy = static_cast<uint32_t>(y / grain);
        for (int x = left; x < right; ++x) start[x - left] = hypotOf(static_cast<float>(x) + 0.5f - cx, dy) / reach;
        for (int gx = left / grain, x0 = gx * grain; x0 < right; ++gx, x0 += grain) {
            const float noise = grainNoise(static_cast<uint32_t>(gx), gy);
            const int x1 = std::min(right, x0 + grain);
            for (int x = std::max(left, x0); x < x1; ++x)
                start[x - left] = (weight * start[x - left] + (1.0f - weight) * noise) * (1.0f - m.ramp);
        }
        uint8_t* out = m.rank.data() + static_cast<size_t>(y - m.part.y) * w;
        if (span > 0) {
            for (int x = 0; x < w; ++x) {
                const float r = std::min(std::max(start[x] / span, 0.0f), 1.0f) * 255.0f;
                out[x] = static_cast<uint8_t>(static_cast<int>(static_cast<double>(r) + 0.5));
            }
        } else {
            std::fill_n(out, w, uint8_t{0});
        }
    }
}

// An effect sets the ramp from its settings and fills the ranks of rows [y0, y1).
struct EffectEntry {
    int number;
    float (*ramp)(const FxSettings&);
    void (*rows)(const FxSettings&, RevealMap&, int y0, int y1);
};

constexpr EffectEntry kEffects[] = {
    {35, diagonalTilesRamp, diagonalTilesRows},
    {39, centreDissolveRamp, centreDissolveRows},
};

const EffectEntry& entryFor(int number) {
    for (const auto& e : kEffects)
        if (e.number == number) return e;
    return kEffects[0];
}

// The ranks of rows [y0, y1) of the part and their blocks' lowest and highest; y0 starts
// the part or a row of blocks.
void buildRows(const EffectEntry& e, const FxSettings& s, RevealMap& m, int y0, int y1) {
    e.rows(s, m, y0, y1);
    constexpr int bw = RevealMap::kBlockWidth, bh = RevealMap::kBlockHeight;
    const int left = m.part.x, right = m.part.right();
    for (int by = y0; by < y1; by = (by / bh + 1) * bh) {
        const int rowsEnd = std::min(y1, (by / bh + 1) * bh);
        for (int bx = m.firstBlockColumn; bx < m.firstBlockColumn + m.blockColumns; ++bx) {
            const int x0 = std::max(left, bx * bw), x1 = std::min(right, bx * bw + bw);
            uint8_t low = 255, high = 0;
            for (int y = by; y < rowsEnd; ++y) {
                const uint8_t* row = m.rank.data() + static_cast<size_t>(y - m.part.y) * m.part.w;
                for (int x = x0; x < x1; ++x) {
                    low = std::min(low, row[x - left]);
                    high = std::max(high, row[x - left]);
                }
            }
            m.blockLow[m.blockAt(bx, by / bh)] = low;
            m.blockHigh[m.blockAt(bx, by / bh)] = high;
        }
    }
}

}  // namespace

bool sameReveal(const FxSettings& a, const FxSettings& b) {
    return entryFor(a[5]).number == entryFor(b[5]).number && a[6] == b[6] && a[10] == b[10] && a[11] == b[11];
}

int transitionDurationMs(const FxSettings& s) {
    return std::clamp(s[7] * 50, kMinTransitionMs, kMaxTransitionMs);
}

RevealMap planReveal(const FxSettings& s, int width, int height, bool onHelpers) {
    return planReveal(s, width, height, Rect{}, onHelpers);
}

namespace {

// How planReveal shares out the rows of blocks: all at once, in pieces, or not at all.
enum class Sharing { Whole, Pieces, None };

RevealMap buildReveal(const FxSettings& s, int width, int height, const Rect& part, Sharing sharing,
                      int64_t piecePixels) {
    RevealMap m;
    m.width = std::max(0, width);
    m.height = std::max(0, height);
    const Rect whole{0, 0, m.width, m.height};
    m.part = part.empty() ? whole : intersect(part, whole);
    constexpr int bw = RevealMap::kBlockWidth, bh = RevealMap::kBlockHeight;
    m.rank.resize(static_cast<size_t>(std::max(0, m.part.w)) * std::max(0, m.part.h));
    int blockRows = 0;
    if (!m.part.empty()) {
        m.firstBlockColumn = m.part.x / bw;
        m.firstBlockRow = m.part.y / bh;
        m.blockColumns = (m.part.right() + bw - 1) / bw - m.firstBlockColumn;
        blockRows = (m.part.bottom() + bh - 1) / bh - m.firstBlockRow;
    }
    m.blockLow.resize(static_cast<size_t>(m.blockColumns) * blockRows);
    m.blockHigh.resize(m.blockLow.size());
    const EffectEntry& e = entryFor(s[5]);
    m.ramp = e.ramp(s);
    // A band that meets a failed allocation says so here; the map is then not made.
    std::atomic<bool> failed{false};
    // Bands of whole rows of blocks, side by side on the shared pool.
    const auto rowOf = [&](int k) { return std::clamp((m.firstBlockRow + k) * bh, m.part.y, m.part.bottom()); };
    const auto band = [&](int first, int last) {
        try {
            buildRows(e, s, m, rowOf(first), rowOf(last));
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    };
    const auto weight = [&](int) { return int64_t{m.part.w} * bh; };
    if (sharing == Sharing::Whole) {
        shareOut(blockRows, static_cast<int64_t>(m.rank.size()), weight, band);
    } else if (sharing == Sharing::Pieces) {
        const int perPiece = static_cast<int>(
            std::clamp<int64_t>(piecePixels / std::max<int64_t>(1, int64_t{m.part.w} * bh), 1, std::max(1, blockRows)));
        for (int first = 0; first < blockRows && !failed; first += perPiece) {
            const int last = std::min(blockRows, first + perPiece);
            shareOut(last - first, int64_t{m.part.w} * (rowOf(last) - rowOf(first)), weight,
                     [&](int a, int b) { band(first + a, first + b); });
        }
    } else {
        band(0, blockRows);
    }
    if (failed) throw std::bad_alloc();
    return m;
}

}  // namespace

RevealMap planReveal(const FxSettings& s, int width, int height, const Rect& part, bool onHelpers) {
    return buildReveal(s, width, height, part, onHelpers ? Sharing::Whole : Sharing::None, 0);
}

RevealMap planRevealInPieces(const FxSettings& s, int width, int height, const Rect& part, int64_t piecePixels) {
    return buildReveal(s, width, height, part, Sharing::Pieces, piecePixels);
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
