// Writes the seed corpora of the fuzz targets into OUT/settings, OUT/picture and OUT/args:
// small valid pictures of each format with a few damaged variants, settings bytes and
// argument texts.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
                              "\x82\x4F\r\n", std::string("\0\r\n", 3), " 1 ", "\r\n"});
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
    return 0;
}
