// Decoding one photograph to the size it is shown at, as the saver's loader does (the
// system's libraries, reduced while decoding where the format allows, then the Lanczos
// filter), `repeat` times in a row; or, with --full, decoded at its own size first. Prints
// the median time of one decode in ms and writes the last picture as a binary PPM.
//   zp-bench-decode FILE WxH whole|fill REPEAT [--full] [OUT.ppm]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codecs/picture_codecs.h"
#include "ui/pictures/fitted_picture.h"
#include "ui/pictures/resample.h"

namespace {

bool writePpm(const std::string& path, const zp::Image& image) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
    std::vector<unsigned char> row(static_cast<size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.row(y)[x];
            row[x * 3] = static_cast<unsigned char>(p >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(p >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(p);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0;
    if (argc < 5 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 ||
        (std::strcmp(argv[3], "whole") != 0 && std::strcmp(argv[3], "fill") != 0)) {
        std::fprintf(stderr, "usage: zp-bench-decode FILE WxH whole|fill REPEAT [--full] [OUT.ppm]\n");
        return 2;
    }
    const zp::PictureBox box{width, height, std::strcmp(argv[3], "fill") == 0 ? zp::BoxFit::Fill : zp::BoxFit::Whole};
    const int repeat = std::max(1, std::atoi(argv[4]));
    bool full = false;
    std::string out;
    for (int i = 5; i < argc; ++i) (std::strcmp(argv[i], "--full") == 0 ? (void)(full = true) : (void)(out = argv[i]));
    std::vector<double> ms;
    zp::Image image;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto file = zp::openPictureFile(argv[1]);
        if (!file) return 1;
        if (full) {
            // The picture at its own size (no box for the decoder), then scaled.
            const zp::Image whole = zp::decodeFitted(zp::decodePicture, *file, {});
            image = zp::fittedToBox(whole, box);
        } else {
            image = zp::decodeFitted(zp::decodePicture, *file, box);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (image.width == 0) {
            std::fprintf(stderr, "zp-bench-decode: %s gave no picture\n", argv[1]);
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%.1f %dx%d\n", ms[ms.size() / 2], image.width, image.height);
    return out.empty() || writePpm(out, image) ? 0 : 1;
}
