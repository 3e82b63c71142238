#pragma once
#include <cstdint>
#include <vector>

#include "ui/fx_settings.h"
#include "ui/geometry.h"

namespace zp {

// How a transition brings in its picture: every pixel gets a start, as a rank from 0
// (first) to 255 (last) across the transition, and then takes `ramp` of the transition to
// become fully visible. A pixel of rank r starts at progress r / 255 * (1 - ramp), so the
// last one is complete exactly when the transition ends.
//
// A map may hold only the part of the picture its control can show (`part`, in the
// picture's pixels; the whole picture by default): its ranks are those of the whole map
// there, row after row of the part.
struct RevealMap {
    int width = 0;
    int height = 0;
    Rect part;
    float ramp = 1;
    std::vector<uint8_t> rank;

    // The lowest and highest rank in each block of kBlockWidth x kBlockHeight pixels of the
    // picture that meets the part (over the pixels within the part), row by row of blocks
    // from firstBlockRow and firstBlockColumn on: a frame that moves only some ranks'
    // coverage finds the blocks that change without reading their ranks.
    static constexpr int kBlockWidth = 64;
    static constexpr int kBlockHeight = 16;
    int blockColumns = 0;
    int firstBlockColumn = 0, firstBlockRow = 0;
    std::vector<uint8_t> blockLow, blockHigh;

    // The rank of pixel (x, y) of the picture, within the part, and those right of it.
    const uint8_t* rankAt(int x, int y) const {
        return rank.data() + static_cast<size_t>(y - part.y) * part.w + (x - part.x);
    }
    // Block bx, by (counted over the whole picture), which meets the part.
    size_t blockAt(int bx, int by) const {
        return static_cast<size_t>(by - firstBlockRow) * blockColumns + (bx - firstBlockColumn);
    }
};

// Length of a transition with these settings, from setting 7.
int transitionDurationMs(const FxSettings& settings);
inline constexpr int kMinTransitionMs = 300;
inline constexpr int kMaxTransitionMs = 1500;

// Builds the reveal map of the effect that setting 5 names (unknown numbers draw as 35)
// for a picture of this size, over `part` of it (clipped to the picture; the empty part:
// all of it). Adding an effect is writing its ramp and its rows and listing them in
// effects.cpp. Throws std::bad_alloc when its memory cannot be had.
// Built in bands on the shared pool of helper threads, or on this thread alone.
RevealMap planReveal(const FxSettings& settings, int width, int height, bool onHelpers = true);
RevealMap planReveal(const FxSettings& settings, int width, int height, const Rect& part, bool onHelpers = true);
// The same map, built ahead of its use on the shared pool a piece of about `piecePixels`
// at a time (whole rows of blocks), so that a frame asking for the pool meanwhile waits for
// one piece at most, not for the whole map. A piece is large enough to give every thread
// of the pool a band of its own (a smaller one goes to two threads, and a 7680 x 4320 map
// took a quarter of a second), small enough to take a few milliseconds.
inline constexpr int64_t kRevealPiecePixels = 3 * 1024 * 1024;
RevealMap planRevealInPieces(const FxSettings& settings, int width, int height, const Rect& part,
                             int64_t piecePixels = kRevealPiecePixels);

// Whether two controls' settings make the same map at every size: the effect drawn and
// the settings that shape it (6, 10 and 11; the length and the colours do not).
bool sameReveal(const FxSettings& a, const FxSettings& b);

// The coverage table at progress u (0..1): cover[rank] is how much of the new picture
// shows, 0 none to 255 all.
void coverageAt(const RevealMap& map, double u, uint8_t cover[256]);

}  // namespace zp
