// Writes the seed corpora of the fuzz targets into OUT/settings, OUT/picture and OUT/args:
// small valid pictures of each format (folder photographs included) with a few damaged variants, settings bytes and
// argument texts.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/pictures/photo_fixtures.h"
#include "tests/reliability/picture_fixtures.h"

namespace fx = zp::fixtures;

namespace {

void seeds(const std::string& dir, const std::vector<std::string>& items) {
    std::filesystem::create_directories(dir);
    int n = 0;
    for (const auto& s : items) fx::writeFile(dir + "/seed" + std::to_string(n++), fx::Bytes(s.begin(), s.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus OUT\n");
        return 2;
    }
    const std::string out = argv[1];
    seeds(out + "/settings", {"0\r\n", "1\r\n", "2\r\n", "", "0", "20000", " 2", "a", "x1", "\xEF\xBB\xBF" "2\r\n",
                              "\x82\x4F\r\n", std::string("\0\r\n", 3), " 1 ", "\r\n",
                              "2\r\nPictures=/nonexistent-z_palto-folder\r\nCells=whole\r\nFit=screen\r\nScreens=each\r\n",
                              "0\nPictures=xscreensaver\nScreens=primary", "1\r\nFuture=1\r\n# note\r\n\r\nCells=no\r\nCells=whole"});
    seeds(out + "/args", {"", "/c", "/C", "-c", "-C", "/s", "/S", "/p 1234", "/c:1234", "-c ", " /c", "/a", "c",
                          "/c\n", std::string("/c\0", 3), "\xE8\xA8\xAD\xE5\xAE\x9A"});

    const std::string pictures = out + "/picture";
    std::filesystem::create_directories(pictures);
    for (fx::Format f : fx::kAllFormats) {
        const std::string base = pictures + "/" + fx::formatName(f);
        const fx::Bytes small = fx::tinyPicture(f, 5, 4, 1);
        fx::writeFile(base + "-5x4", small);
        fx::writeFile(base + "-17x9", fx::tinyPicture(f, 17, 9, 2));
        fx::writeFile(base + "-huge", fx::withHeaderSize(f, small, 65535, 65535));
        // Headers within the limits that promise far more than the data holds: the loader
        // takes the buffer the header asks for, and must neither touch nor keep it.
        fx::writeFile(base + "-bomb-8192x4096", fx::withHeaderSize(f, small, 8192, 4096));
        fx::writeFile(base + "-bomb-16384x2048", fx::withHeaderSize(f, small, 16384, 2048));
        fx::writeFile(base + "-half", fx::Bytes(small.begin(), small.begin() + small.size() / 2));
    }
    // Run-length coded BMPs (runs, line ends, a jump, absolute runs) and an interlaced GIF.
    fx::writeFile(pictures + "/bmp-rle8", fx::runLengthBmp(8, 1, 5, 3, {4, 1, 0, 0, 0, 2, 1, 1, 0, 3, 2, 3, 4, 0, 0, 1}));
    fx::writeFile(pictures + "/bmp-rle4", fx::runLengthBmp(4, 2, 5, 2, {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1}));
    fx::writeFile(pictures + "/gif-interlaced", fx::interlacedGif(13, 11));
    // Channel masks of every shape: the usual ones, channels wider than 8 bits, a mask of all
    // 32 bits, none at all, and one with holes.
    const std::vector<uint32_t> pixels = {0x0000FFFF, 0x12345678, 0xFFFFFFFF, 0};
    const std::pair<const char*, std::array<uint32_t, 3>> masks[] = {
        {"565", {0xF800, 0x07E0, 0x001F}},         {"888", {0xFF0000, 0xFF00, 0xFF}},
        {"101010", {0x3FF00000, 0xFFC00, 0x3FF}}, {"all-ones", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {"none", {0, 0, 0}},                       {"holes", {0xA000, 0x0500, 0x0011}}};
    for (const auto& [name, m] : masks)
        for (int bits : {16, 32})
            fx::writeFile(pictures + "/bmp-bitfields" + std::to_string(bits) + "-" + name, fx::bitfieldsBmp(bits, 2, 2, m, pixels));
    // JPEGs whose EXIF block names an orientation, well formed and not.
    const fx::Bytes jpeg = fx::tinyPicture(fx::Format::Jpeg, 6, 4, 5);
    const std::pair<const char*, fx::Bytes> exifs[] = {
        {"rotated", {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}},
        {"big-endian-mirrored", {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 1, 0x12, 0, 3, 0, 0, 0, 1, 0, 5, 0, 0, 0, 0, 0, 0}},
        {"entries-past-the-end", {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xF0, 0xFF, 0, 0, 0xFF, 0xFF}},
    };
    for (const auto& [name, exif] : exifs) {
        fx::Bytes file(jpeg.begin(), jpeg.begin() + 2);  // SOI, then APP1 with the block
        const size_t length = exif.size() + 2;
        file.insert(file.end(), {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
        file.insert(file.end(), exif.begin(), exif.end());
        file.insert(file.end(), jpeg.begin() + 2, jpeg.end());
        fx::writeFile(pictures + "/jpeg-exif-" + name, file);
    }
    // Photographs of the formats read only from a picture folder, made by their own
    // encoders: turned, with a thumbnail (HEIF), and cut short.
    std::vector<uint32_t> photo(17 * 9);
    for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<uint32_t>(i * 0x0F1E2D) & 0xFFFFFF;
    const std::pair<const char*, fx::Bytes> photos[] = {
        {"webp", zp::test::encodeWebpPhoto(photo, 17, 9, 6)},
        {"heif", zp::test::encodeHeifPhoto(photo, 17, 9, 5, 8)},
        {"avif", zp::test::encodeAvifPhoto(photo, 17, 9, 8)},
    };
    for (const auto& [name, bytes] : photos) {
        if (bytes.empty()) continue;  // no encoder for it here
        fx::writeFile(pictures + "/" + name + "-17x9", bytes);
        fx::writeFile(pictures + "/" + name + "-half", fx::Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2));
    }
    return 0;
}
