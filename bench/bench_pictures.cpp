/*
 * Paints synthetic pictures and saves them as a set of eight files, sized either in proportion to
 * a screen or all alike. Both writers need an existing directory, and a failed save throws,
 * leaving the files already written.
 */
#include "bench/bench_pictures.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <stdexcept>

namespace zp::bench {

namespace {

QImage picture(int w, int h, int seed) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
            // The sine is moved into 0 to 1, so red never goes negative; seed shifts the pattern
            // from picture to picture.
            const double ripple = 0.5 + 0.5 * std::sin((u * 9 + v * 5 + seed) * 3.1);
            row[x] = qRgb(static_cast<int>(255 * u * ripple) & 0xFF, static_cast<int>(255 * v) & 0xFF,
                          static_cast<int>(128 + 120 * std::sin(seed + u * 20 * v)) & 0xFF);
        }
    }
    return img;
}

}  // namespace

std::string picturePath(const std::string& dir, int n) {
    return dir + (n == 7 ? std::string("/Z_PaltoM.dat") : "/Z_Palto" + std::to_string(n) + ".dat");
}

void writeBenchPictures(const std::string& dir, int w, int h, const char* format) {
    // Multiplying first matters, as 15 / 32 alone is 0 in integers. A screen of 800 x 600 gives
    // cells of 375 x 281.
    const int cw = w * 15 / 32, ch = h * 15 / 32;  // cells: the block fills 15/16 of the screen
    const int pw = w * 5 / 6, ph = h * 5 / 6;      // the centre pair
    for (int n = 0; n <= 7; ++n) {
        const bool centre = n == 0 || n == 5;
        // The mask is ten pixels larger than two cells each way: 760 x 572 for that screen.
        const int iw = n == 7 ? 2 * cw + 10 : centre ? pw : cw;
        const int ih = n == 7 ? 2 * ch + 10 : centre ? ph : ch;
        if (!picture(iw, ih, n).save(QString::fromStdString(picturePath(dir, n)), format, 90))
            throw std::runtime_error("cannot write " + picturePath(dir, n));
    }
}

void writeFullSizePictures(const std::string& dir, int w, int h, const char* format) {
    for (int n = 0; n <= 7; ++n)
        if (!picture(w, h, n).save(QString::fromStdString(picturePath(dir, n)), format, 90))
            throw std::runtime_error("cannot write " + picturePath(dir, n));
}

}  // namespace zp::bench
