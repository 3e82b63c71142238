/*
 * Holds the width table for the numbered transition settings and cuts each stored number to its
 * entry. setFxSetting picks the conversion from kFxWidths, which makeWidths fills.
 */
#include "ui/fx_settings.h"

#include <stdexcept>

namespace zp {

namespace {
constexpr std::array<FxWidth, FxSettings::kCount + 1> makeWidths() {
    using W = FxWidth;
    std::array<W, FxSettings::kCount + 1> w{};
    // Int8 is the default; the lines below override the exceptions.
    for (auto& x : w) x = W::Int8;
    for (int n : {2, 32, 33, 35}) w[n] = W::Flag8;
    w[3] = W::Picture;
    for (int n : {6, 7, 10, 11, 16, 26, 29}) w[n] = W::Int16;
    for (int n : {9, 12, 25}) w[n] = W::Int32;
    for (int n : {15, 23, 27, 30, 31}) w[n] = W::Colour;
    w[37] = W::Text;
    return w;
}
}  // namespace

const std::array<FxWidth, FxSettings::kCount + 1> kFxWidths = makeWidths();

void setFxSetting(FxSettings& s, int n, int64_t value) {
    // Slot 0 exists in the arrays but is refused here.
    if (n < 1 || n > FxSettings::kCount) throw std::out_of_range("transition setting number");
    switch (kFxWidths[n]) {
        case FxWidth::Flag8: s.number[n] = value ? 1 : 0; break;
        // Kept unsigned: 300 becomes 44 and -1 becomes 255.
        case FxWidth::Int8: s.number[n] = static_cast<uint8_t>(value); break;
        case FxWidth::Int16: s.number[n] = static_cast<int16_t>(value); break;
        case FxWidth::Int32: s.number[n] = static_cast<int32_t>(value); break;
        // Only the low 24 bits stay, so the result is never negative.
        case FxWidth::Colour: s.number[n] = static_cast<int32_t>(value & 0xFFFFFF); break;
        case FxWidth::Picture:
        // These have no numeric form; the text array is left untouched.
        case FxWidth::Text: s.number[n] = 0; break;
    }
}

}  // namespace zp
