// z_palto-make-pictures OUTDIR: draws the bundled pictures and writes them, with the default
// settings file, into OUTDIR. The same bytes every run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/codecs/picture_encoders.h"
#include "tools/pictures/fan.h"
#include "tools/pictures/landscape.h"

namespace {

using namespace zp::pictures;

constexpr int kSamples = 4;     // per pixel and axis
constexpr int kMaskBorder = 5;  // the mask sits 5 px left of and above the block

// A drawn picture's pixels, 0xRRGGBB row after row.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    // The part of w x h pixels at (x, y).
    Picture part(int x, int y, int w, int h) const {
        Picture p{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
        for (int row = 0; row < h; ++row)
            std::copy_n(pixels.data() + static_cast<size_t>(y + row) * width + x, w,
                        p.pixels.data() + static_cast<size_t>(row) * w);
        return p;
    }
};

Picture toImage(const Canvas& canvas) { return {canvas.width(), canvas.height(), canvas.resolve()}; }

bool save(const Picture& picture, const std::filesystem::path& path) {
    if (zp::writePictureFile(path.string(), zp::encodePng(picture.pixels, picture.width, picture.height))) return true;
    std::fprintf(stderr, "z_palto-make-pictures: cannot write %s\n", path.string().c_str());
    return false;
}

Picture fan(FanScene scene, float scale) {
    Canvas canvas(static_cast<int>(kFanWidth * scale), static_cast<int>(kFanHeight * scale), kSamples, scale);
    drawFan(canvas, scene);
    return toImage(canvas);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs(
            "usage: z_palto-make-pictures OUTDIR\n"
            "Writes Z_Palto0.dat to Z_Palto6.dat, Z_PaltoM.dat (PNG pictures) and Z_Palto.ini into OUTDIR.\n",
            stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) {
        std::fprintf(stderr, "z_palto-make-pictures: not a directory: %s\n", dir.string().c_str());
        return 1;
    }
    const auto file = [&](const char* name) { return dir / name; };

    // The block by day, cut into its four cells: top left, top right, bottom left, bottom right.
    Canvas day(kBlockWidth, kBlockHeight, kSamples);
    drawLandscape(day, TimeOfDay::Day);
    const Picture block = toImage(day);
    const int cellW = kBlockWidth / 2, cellH = kBlockHeight / 2;

    // The mask: the same scene by night, reaching 5 px past the block on every side, framed.
    Canvas night(kBlockWidth + 2 * kMaskBorder, kBlockHeight + 2 * kMaskBorder, kSamples, 1,
                 {kMaskBorder, kMaskBorder});
    drawLandscape(night, TimeOfDay::Night);
    drawFrame(night, -kMaskBorder, -kMaskBorder, kBlockWidth + kMaskBorder, kBlockHeight + kMaskBorder, kMaskBorder);

    bool ok = save(fan(FanScene::Sun, 1), file("Z_Palto0.dat")) &&
              save(block.part(0, 0, cellW, cellH), file("Z_Palto1.dat")) &&
              save(block.part(cellW, 0, cellW, cellH), file("Z_Palto2.dat")) &&
              save(block.part(0, cellH, cellW, cellH), file("Z_Palto3.dat")) &&
              save(block.part(cellW, cellH, cellW, cellH), file("Z_Palto4.dat")) &&
              save(fan(FanScene::Moon, 1), file("Z_Palto5.dat")) &&
              save(fan(FanScene::Dusk, 0.25f), file("Z_Palto6.dat")) && save(toImage(night), file("Z_PaltoM.dat"));

    std::ofstream ini(file("Z_Palto.ini"), std::ios::binary | std::ios::trunc);
    ini.write("1\r\n", 3);
    ini.close();
    if (!ini) {
        std::fprintf(stderr, "z_palto-make-pictures: cannot write %s\n", file("Z_Palto.ini").string().c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
