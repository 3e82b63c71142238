// z_palto-make-icon OUT.ico [OUT.png]: draws the program icon, a light-grey spiral on black
// scattered with coloured dots, as one 32 x 32 image in the 16 standard colours.
// z_palto-make-icon --size N OUT.png: the same icon drawn afresh at N x N for the desktop's
// icon themes, its edges smoothed (32 gives the 16-colour image itself).
// z_palto-make-icon --windows OUT.ico OUT.rc: the icon for Windows programs, the 16-colour
// 32 x 32 image first, then 16, 24 and 48 in true colour and 256 as PNG; OUT.rc holds the
// same images as resource-script data (RT_ICON kProgramIconImage on, RT_GROUP_ICON
// kProgramIconGroup), since windres would number the images of an ICON statement itself.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/codecs/picture_encoders.h"

namespace {

constexpr int kSide = 32;
// The resource id of the first Windows icon image (kProgramIconImage of the program).
constexpr int kFirstImageId = 30001;

// The 16 standard colours, in their usual order, as 0xRRGGBB.
constexpr std::array<uint32_t, 16> kPalette{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                            0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                            0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
enum Colour : uint8_t { Black = 0, Olive = 3, DarkBlue = 4, LightGrey = 7, Grey = 8, Green = 10 };

using Pixels = std::array<std::array<uint8_t, kSide>, kSide>;  // [y][x], top row first

// Distance from a point to an Archimedean spiral of 3.3 turns around the icon's centre,
// measured along the radius, which is close enough for arms this tightly wound.
double spiralDistance(double x, double y) {
    constexpr double kPi = 3.14159265358979323846, turns = 3.3, outer = 14.6, start = 0.3;
    const double b = outer / (2 * kPi * turns), end = 2 * kPi * turns;
    const double r = std::hypot(x - 16, y - 16);
    double angle = std::atan2(y - 16, x - 16);
    if (angle < 0) angle += 2 * kPi;
    double best = 1e9;
    for (double t = angle; t <= end + 2 * kPi; t += 2 * kPi) {
        const double clamped = std::clamp(t, start, end);
        best = std::min(best,
                        std::hypot(x - 16 - b * clamped * std::cos(clamped), y - 16 - b * clamped * std::sin(clamped)));
        if (t >= start && t <= end) best = std::min(best, std::fabs(r - b * t));
    }
    return best;
}

Pixels draw() {
    Pixels pixels{};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            int covered = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) covered += spiralDistance(x + (i + 0.5) / 4, y + (j + 0.5) / 4) < 0.85;
            pixels[y][x] = covered >= 7 ? LightGrey : Black;
        }
    // Dots in the dark between the arms, placed by a fixed sequence so every build is alike.
    const Colour dots[] = {DarkBlue, Green, Olive, Grey};
    uint32_t state = 2463534242u;
    int placed = 0;
    for (int attempt = 0; attempt < 4000 && placed < 48; ++attempt) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const int x = static_cast<int>(state % kSide), y = static_cast<int>((state >> 8) % kSide);
        bool clear = true;
        for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < kSide && ny < kSide && pixels[ny][nx] != Black) clear = false;
        }
        if (!clear) continue;
        pixels[y][x] = dots[placed++ % 4];
    }
    return pixels;
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(v & 0xFF);
    out.push_back(v >> 8);
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}

// An .ico with one image: BITMAPINFOHEADER (height doubled for the mask), palette, 4-bit
// colour rows and 1-bit mask rows, both bottom-up.
std::vector<uint8_t> encodeIco(const Pixels& pixels) {
    constexpr uint32_t header = 40, palette = 16 * 4, colourRow = kSide / 2, maskRow = 4;
    constexpr uint32_t imageBytes = header + palette + (colourRow + maskRow) * kSide;  // 744
    std::vector<uint8_t> out;
    put16(out, 0);  // icon directory: reserved, type 1 (icon), one image
    put16(out, 1);
    put16(out, 1);
    out.push_back(kSide);  // directory entry: width, height, colours, reserved
    out.push_back(kSide);
    out.push_back(16);
    out.push_back(0);
    put16(out, 1);  // planes
    put16(out, 4);  // bits per pixel
    put32(out, imageBytes);
    put32(out, 6 + 16);  // offset of the image
    put32(out, header);
    put32(out, kSide);
    put32(out, 2 * kSide);
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);  // no compression
    put32(out, (colourRow + maskRow) * kSide);
    for (int i = 0; i < 4; ++i) put32(out, 0);  // resolution, colours used, colours important
    for (uint32_t rgb : kPalette) {
        out.push_back(rgb & 0xFF);
        out.push_back((rgb >> 8) & 0xFF);
        out.push_back(rgb >> 16);
        out.push_back(0);
    }
    for (int y = kSide - 1; y >= 0; --y)
        for (int x = 0; x < kSide; x += 2) out.push_back(static_cast<uint8_t>(pixels[y][x] << 4 | pixels[y][x + 1]));
    out.insert(out.end(), maskRow * kSide, 0);  // every pixel opaque
    return out;
}

// The icon at another size: each pixel averages 4 x 4 samples of the drawing, taken in the
// 32-pixel design's coordinates, so the spiral keeps its shape and the dots their places.
std::vector<uint32_t> drawAt(int side, const Pixels& design) {
    std::vector<std::vector<bool>> dot(kSide, std::vector<bool>(kSide));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) dot[y][x] = design[y][x] != Black && design[y][x] != LightGrey;
    std::vector<uint32_t> image(static_cast<size_t>(side) * side);
    const double scale = static_cast<double>(kSide) / side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double r = 0, g = 0, b = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const double sx = (x + (i + 0.5) / 4) * scale, sy = (y + (j + 0.5) / 4) * scale;
                    const int cx = std::min(kSide - 1, static_cast<int>(sx)), cy = std::min(kSide - 1, static_cast<int>(sy));
                    uint32_t rgb = kPalette[Black];
                    if (dot[cy][cx]) rgb = kPalette[design[cy][cx]];
                    else if (spiralDistance(sx, sy) < 0.85) rgb = kPalette[LightGrey];
                    r += rgb >> 16;
                    g += (rgb >> 8) & 0xFF;
                    b += rgb & 0xFF;
                }
            auto c = [](double v) { return static_cast<uint32_t>(std::lround(v / 16)); };
            image[static_cast<size_t>(y) * side + x] = c(r) << 16 | c(g) << 8 | c(b);
        }
    return image;
}

std::vector<uint32_t> asImage(const Pixels& pixels) {
    std::vector<uint32_t> image;
    for (const auto& row : pixels)
        for (uint8_t colour : row) image.push_back(kPalette[colour]);
    return image;
}

// One image of a Windows icon: its directory fields and its bytes.
struct IconImage {
    int side;
    uint8_t colours;
    uint16_t bits;
    std::vector<uint8_t> bytes;
};

// A true-colour icon image: BITMAPINFOHEADER, 32-bit rows and the 1-bit mask, bottom-up.
IconImage trueColourImage(int side, const std::vector<uint32_t>& rgb) {
    std::vector<uint8_t> out;
    const uint32_t maskRow = static_cast<uint32_t>((side + 31) / 32 * 4);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(side));
    put32(out, static_cast<uint32_t>(2 * side));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, static_cast<uint32_t>(side) * side * 4 + maskRow * side);
    for (int i = 0; i < 4; ++i) put32(out, 0);
    for (int y = side - 1; y >= 0; --y)
        for (int x = 0; x < side; ++x) put32(out, 0xFF000000u | rgb[static_cast<size_t>(y) * side + x]);
    out.insert(out.end(), static_cast<size_t>(maskRow) * side, 0);
    return {side, 0, 32, out};
}

std::vector<IconImage> windowsImages(const Pixels& design) {
    const std::vector<uint8_t> ico = encodeIco(design);
    std::vector<IconImage> images{{kSide, 16, 4, std::vector<uint8_t>(ico.begin() + 22, ico.end())}};
    for (int side : {16, 24, 48}) images.push_back(trueColourImage(side, drawAt(side, design)));
    images.push_back({256, 0, 32, zp::encodePng(drawAt(256, design), 256, 256)});
    return images;
}

// The directory entry's first 12 bytes, shared by the .ico and the resource group.
void putEntry(std::vector<uint8_t>& out, const IconImage& image) {
    out.push_back(static_cast<uint8_t>(image.side & 0xFF));  // 256 is written as 0
    out.push_back(static_cast<uint8_t>(image.side & 0xFF));
    out.push_back(image.colours);
    out.push_back(0);
    put16(out, 1);
    put16(out, image.bits);
    put32(out, static_cast<uint32_t>(image.bytes.size()));
}

std::vector<uint8_t> encodeIcoFile(const std::vector<IconImage>& images) {
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<uint16_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (const IconImage& image : images) {
        putEntry(out, image);
        put32(out, offset);
        offset += static_cast<uint32_t>(image.bytes.size());
    }
    for (const IconImage& image : images) out.insert(out.end(), image.bytes.begin(), image.bytes.end());
    return out;
}

// Raw resource data as 16-bit little-endian words; an odd last byte pads with zero.
std::string rcWords(const std::vector<uint8_t>& bytes) {
    std::string text = "BEGIN\n   ";
    char word[16];
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const unsigned w = bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
        std::snprintf(word, sizeof word, " 0x%04x%s", w, i + 2 < bytes.size() ? "," : "");
        text += word;
        if (i / 2 % 12 == 11) text += "\n   ";
    }
    return text + "\nEND\n\n";
}

std::string resourceScript(const std::vector<IconImage>& images) {
    std::string rc = "// Drawn by z_palto-make-icon --windows.\n";
    std::vector<uint8_t> group;
    put16(group, 0);
    put16(group, 1);
    put16(group, static_cast<uint16_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        rc += "kProgramIconImage+" + std::to_string(i) + " 3\n" + rcWords(images[i].bytes);
        putEntry(group, images[i]);
        put16(group, static_cast<uint16_t>(kFirstImageId + i));
    }
    return rc + "kProgramIconGroup 14\n" + rcWords(group);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--windows") {
        const std::vector<IconImage> images = windowsImages(draw());
        const std::string rc = resourceScript(images);
        if (!zp::writePictureFile(argv[2], encodeIcoFile(images)) ||
            !zp::writePictureFile(argv[3], std::vector<uint8_t>(rc.begin(), rc.end()))) {
            std::fputs("z_palto-make-icon: cannot write the Windows icon\n", stderr);
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--size") {
        const int side = std::atoi(argv[2]);
        if (side < 8 || side > 1024) {
            std::fputs("z_palto-make-icon: --size takes 8 to 1024\n", stderr);
            return 2;
        }
        const Pixels pixels = draw();
        if (!zp::writePictureFile(argv[3], zp::encodePng(side == kSide ? asImage(pixels) : drawAt(side, pixels), side, side))) {
            std::fprintf(stderr, "z_palto-make-icon: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc < 2 || argc > 3) {
        std::fputs("usage: z_palto-make-icon OUT.ico [OUT.png] | --size N OUT.png | --windows OUT.ico OUT.rc\n", stderr);
        return 2;
    }
    const Pixels pixels = draw();
    if (!zp::writePictureFile(argv[1], encodeIco(pixels))) {
        std::fprintf(stderr, "z_palto-make-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3) {
        if (!zp::writePictureFile(argv[2], zp::encodePng(asImage(pixels), kSide, kSide))) {
            std::fprintf(stderr, "z_palto-make-icon: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    return 0;
}
