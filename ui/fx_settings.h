#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace zp {

// The 37 stored settings of a transition control, numbered 1 to 37 in stored order.
// Each has a fixed width; pictures and texts are kept as text (empty: none).
enum class FxWidth : uint8_t { Flag8, Int8, Int16, Int32, Colour, Picture, Text };

struct FxSettings {
    static constexpr int kCount = 37;
    std::array<int32_t, kCount + 1> number{};  // [0] unused
    std::array<std::string, kCount + 1> text{};

    int32_t operator[](int n) const { return number.at(n); }
};

// The width of each setting, [0] unused.
extern const std::array<FxWidth, FxSettings::kCount + 1> kFxWidths;

// Stores a value, truncated to the setting's width as the stored form would keep it.
void setFxSetting(FxSettings& s, int n, int64_t value);

// The settings that shape the effects (see effects.cpp):
//   5  effect number (35 diagonal tiles, 39 centre dissolve; others fall back to 35)
//   6  granularity in pixels: tile size for 35, grain for 39
//   7  length in 50 ms units, held to 300 .. 1500 ms
//   10 softness: the soft edge of a growing tile (35), in pixels; the weight of the
//      centre-out order against the grain order in twentieths (39)
//   11 overlap: a tile's own reveal takes 1/n of the transition (35); the dissolve's
//      soft ramp is n tenths of the transition (39)
// The others (colours, flags, the picture, the caption text) are kept but not drawn.

}  // namespace zp
