#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/codecs/codec_support.h"
#include "ui/image.h"

namespace zp::codecs {

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;

uint32_t le(const std::vector<uint8_t>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

// A channel of 16- and 32-bit pixels: where its mask sits and how its values become 8 bits.
// A channel narrower than 8 bits is scaled up; a wider one (10-bit channels, or a mask of
// all 32 bits) keeps its top 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t scale = 1;
    int drop = 0;  // low bits dropped from a channel wider than 8 bits
    static std::optional<Channel> of(uint32_t mask) {
        Channel c{mask, 0, 1, 0};
        if (mask) {
            while (!((mask >> c.shift) & 1)) ++c.shift;
            const int width = std::bit_width(mask >> c.shift);
            if (width > 8)
                c.drop = width - 8;
            else
                c.scale = 256u >> width;
        }
        return c;
    }
    uint32_t value(uint32_t pixel) const { return (((pixel & mask) >> shift) >> drop) * scale & 0xFF; }
};

// Run-length coded rows (8 bits a pixel in byte pairs, or 4 bits in nibble pairs), from the
// first row stored on: `rowAt(r)` is where stored row r goes. Pixels the data never reaches
// (skipped by a jump, a line ended early, the data cut short) stay as they are; runs past a
// row's end or past the last row are clipped. An absolute run cut short by the end of the
// data refuses the file, as the desktop's decoder does.
template <class RowAt>
bool decodeRle(const std::vector<uint8_t>& data, int bits, const std::vector<uint32_t>& palette, int w, int h,
               RowAt rowAt) {
    int x = 0, row = 0;
    // n pixels from column x on, pixel i of palette index indexOf(i); those past the row's end are dropped.
    auto run = [&](int n, auto indexOf) {
        uint32_t* out = rowAt(row);
        for (int i = 0; i < n && x + i < w; ++i) out[x + i] = palette[indexOf(i)];
        x = std::min(x + n, w);
    };
    // Pixel i of packed indices: the byte itself, or its high nibble then its low.
    auto packed = [bits](const uint8_t* p) {
        return [bits, p](int i) -> uint8_t { return bits == 8 ? p[i] : (i % 2 ? p[i / 2] & 0xF : p[i / 2] >> 4); };
    };
    for (size_t at = 0; at + 2 <= data.size() && row < h;) {
        const uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {  // a run of one index (8 bits), or of two by turns (4 bits)
            run(count, [&](int i) -> uint8_t { return bits == 8 ? value : (i % 2 ? value & 0xF : value >> 4); });
        } else if (value == 0) {  // end of line
            x = 0;
            ++row;
        } else if (value == 1) {  // end of the picture
            break;
        } else if (value == 2) {  // a jump right and up
            if (at + 2 > data.size()) break;
            x = std::min(x + data[at], w);
            row += data[at + 1];
            at += 2;
        } else {  // `value` indices as they stand, padded to a whole number of byte pairs
            const size_t bytes = bits == 8 ? value : (value + 1u) / 2;
            if (at + bytes > data.size()) return false;
            run(value, packed(data.data() + at));
            at += (bytes + 1) & ~size_t{1};
        }
    }
    return true;
}

}  // namespace

// BMP in 1, 4, 8, 16, 24 or 32 bits a pixel (16 and 32 also with their own channel masks),
// 8 and 4 also run-length coded (bottom up), rows bottom up or, with a negative height, top down. An
// uncompressed file shorter than the rows its header promises is refused; run-length coded
// pixels its data does not reach are black.
bool decodeBmp(PictureFile& file, PictureSink& sink) {
    const auto head = file.read(0, 14 + 56);
    if (!head || head->size() < 26) return false;
    const std::vector<uint8_t>& b = *head;
    const uint32_t offset = le(b, 10, 4), header = le(b, 14, 4);
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = kRgb, used = 0;
    const bool os2 = header == 12;
    if (os2) {
        width = static_cast<int16_t>(le(b, 18, 2));
        height = static_cast<int16_t>(le(b, 20, 2));
        bits = le(b, 24, 2);
    } else {
        if (header < 40 || b.size() < 54) return false;
        width = static_cast<int32_t>(le(b, 18, 4));
        height = static_cast<int32_t>(le(b, 22, 4));
        bits = le(b, 28, 2);
        compression = le(b, 30, 4);
        used = le(b, 46, 4);
    }
    const bool topDown = height < 0;
    height = std::abs(height);
    if (!withinPictureLimits(width, height)) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // Run-length coded rows are stored bottom up only.
    const bool rle = !topDown && ((compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4));
    if (compression != kRgb && !rle && !(compression == kBitfields && (bits == 16 || bits == 32))) return false;
    const int64_t stride = (width * bits + 31) / 32 * 4;
    if (static_cast<int64_t>(offset) + (rle ? 2 : stride * height) > file.size()) return false;

    // Channel masks: after a 40-byte header, or within a longer one.
    Channel red = *Channel::of(bits == 16 ? 0x7C00 : 0xFF0000), green = *Channel::of(bits == 16 ? 0x3E0 : 0xFF00),
            blue = *Channel::of(bits == 16 ? 0x1F : 0xFF), alpha;
    if (compression == kBitfields) {
        const auto masks = file.read(14 + 40, 16);
        if (!masks || masks->size() < 12) return false;
        red = *Channel::of(le(*masks, 0, 4));
        green = *Channel::of(le(*masks, 4, 4));
        blue = *Channel::of(le(*masks, 8, 4));
        if (header >= 56 && masks->size() >= 16) alpha = *Channel::of(le(*masks, 12, 4));
    }

    std::vector<uint32_t> palette;
    if (bits <= 8) {
        const uint32_t colours = used ? used : 1u << bits;
        if (colours > 256) return false;
        const int entry = os2 ? 3 : 4;
        const auto table = file.read(14 + header, static_cast<size_t>(colours) * entry);
        if (!table || table->size() < static_cast<size_t>(colours) * entry) return false;
        for (uint32_t i = 0; i < colours; ++i) {
            const uint8_t* p = table->data() + i * entry;
            palette.push_back(0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
        }
        palette.resize(256, 0xFF000000u);  // indices past the table are black
    }

    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (rle) {
        const auto data = file.read(offset, static_cast<size_t>(file.size() - offset));
        if (!data) return false;
        uint32_t* into = sink.pixelsFor(w, h);
        if (!into) return false;
        std::fill(into, into + static_cast<size_t>(w) * h, 0xFF000000u);
        return decodeRle(*data, static_cast<int>(bits), palette, w, h,
                         [&](int r) { return into + static_cast<size_t>(h - 1 - r) * w; });
    }
    uint32_t* into = sink.pixelsFor(w, h);
    if (!into) return false;
    std::vector<uint8_t> row(static_cast<size_t>(stride));
    for (int r = 0; r < h; ++r) {
        if (file.readAt(offset + stride * r, row.data(), row.size()) != row.size()) return false;
        uint32_t* out = into + static_cast<size_t>(topDown ? r : h - 1 - r) * w;
        for (int x = 0; x < w; ++x) {
            switch (bits) {
                case 1: out[x] = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
                case 4: out[x] = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
                case 8: out[x] = palette[row[x]]; break;
                case 24: out[x] = 0xFF000000u | uint32_t{row[x * 3 + 2]} << 16 | uint32_t{row[x * 3 + 1]} << 8 | row[x * 3]; break;
                default: {
                    const uint32_t c = bits == 16 ? le(row, x * 2, 2) : le(row, x * 4, 4);
                    const uint32_t a = alpha.mask ? alpha.value(c) : 0xFF;
                    out[x] = overBlack(a << 24 | red.value(c) << 16 | green.value(c) << 8 | blue.value(c));
                }
            }
        }
    }
    return true;
}

}  // namespace zp::codecs
