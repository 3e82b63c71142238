#include "tests/reliability/picture_fixtures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>

namespace zp::fixtures {

namespace {

QImage gradient(int w, int h, uint32_t seed) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 255 / std::max(1, w - 1) + seed * 37) & 0xFF,
                                    (y * 255 / std::max(1, h - 1) + seed * 91) & 0xFF, (seed * 53 + x * y) & 0xFF));
    return img;
}

Bytes fromQt(const QImage& img, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, format, format == std::string("JPEG") ? 90 : -1))
        throw std::runtime_error(std::string("Qt cannot write ") + format);
    return Bytes(data.begin(), data.end());
}

Bytes gif(int w, int h, uint32_t seed) {
    return indexedGif(w, h, {0x000000, 0xE04030, 0x30A050, 0x4060E0}, [&](int i) {
        return ((i % w) / std::max(1, w / 4) + i / w + static_cast<int>(seed)) % 4;
    });
}

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void put32be(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void put32le(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
void put16be(Bytes& b, size_t at, uint32_t v) { b.at(at) = (v >> 8) & 0xFF; b.at(at + 1) = v & 0xFF; }
void put16le(Bytes& b, size_t at, uint32_t v) { b.at(at) = v & 0xFF; b.at(at + 1) = (v >> 8) & 0xFF; }

}  // namespace

Bytes indexedGif(int w, int h, const std::array<uint32_t, 4>& colours, const std::function<int(int)>& colourOf) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](int v) { out.push_back(v & 0xFF); out.push_back((v >> 8) & 0xFF); };
    u16(w); u16(h);
    out.insert(out.end(), {0xF1, 0x00, 0x00});  // global table of 4 colours
    for (uint32_t c : colours) out.insert(out.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    out.push_back(0x2C);
    u16(0); u16(0); u16(w); u16(h);
    out.push_back(0x00);
    out.push_back(2);  // minimum code size

    Bytes lzw;
    uint32_t acc = 0;
    int bits = 0;
    auto code = [&](int c) {
        acc |= static_cast<uint32_t>(c) << bits;
        bits += 3;
        while (bits >= 8) { lzw.push_back(acc & 0xFF); acc >>= 8; bits -= 8; }
    };
    const int64_t pixels = static_cast<int64_t>(w) * h;
    for (int64_t i = 0; i < pixels; ++i) {
        if (i % 2 == 0) code(4);
        code(colourOf(static_cast<int>(i)) & 3);
    }
    code(5);
    if (bits) lzw.push_back(acc & 0xFF);
    for (size_t at = 0; at < lzw.size(); at += 255) {
        const size_t n = std::min<size_t>(255, lzw.size() - at);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), lzw.begin() + at, lzw.begin() + at + n);
    }
    out.push_back(0x00);
    out.push_back(0x3B);
    return out;
}

const char* formatName(Format f) {
    switch (f) {
        case Format::Png: return "png";
        case Format::Bmp: return "bmp";
        case Format::Jpeg: return "jpeg";
        case Format::Gif: return "gif";
    }
    return "?";
}

Bytes tinyPicture(Format f, int w, int h, uint32_t seed) {
    switch (f) {
        case Format::Png: return fromQt(gradient(w, h, seed), "PNG");
        case Format::Bmp: return fromQt(gradient(w, h, seed), "BMP");
        case Format::Jpeg: return fromQt(gradient(w, h, seed), "JPEG");
        case Format::Gif: return gif(w, h, seed);
    }
    return {};
}

Bytes withHeaderSize(Format f, Bytes b, int64_t width, int64_t height) {
    const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    switch (f) {
        case Format::Png:  // signature, IHDR length and type, then width and height
            put32be(b, 16, w);
            put32be(b, 20, h);
            put32be(b, 29, crc32(b.data() + 12, 17));
            break;
        case Format::Bmp:  // file header, then the info header's width and height
            put32le(b, 18, w);
            put32le(b, 22, h);
            break;
        case Format::Gif: {
            put16le(b, 6, w);
            put16le(b, 8, h);
            const size_t table = (b.at(10) & 0x80) ? 3u << ((b[10] & 7) + 1) : 0;
            size_t at = 13 + table;
            while (at < b.size() && b[at] == 0x21) {  // extension blocks before the image
                at += 2;
                while (at < b.size() && b[at]) at += b[at] + 1;
                ++at;
            }
            put16le(b, at + 5, w);
            put16le(b, at + 7, h);
            break;
        }
        case Format::Jpeg:
            for (size_t at = 2; at + 9 < b.size(); ++at) {
                if (b[at] == 0xFF && (b[at + 1] == 0xC0 || b[at + 1] == 0xC2)) {
                    put16be(b, at + 5, h);
                    put16be(b, at + 7, w);
                    return b;
                }
            }
            throw std::runtime_error("no SOF marker in the JPEG");
    }
    return b;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writePictureSet(const std::string& dir, int w0, int h0, int w1, int h1) {
    const std::array<Format, 4> formats = {Format::Png, Format::Bmp, Format::Jpeg, Format::Gif};
    for (int n = 0; n <= 6; ++n) {
        const bool centre = n == 0 || n == 5;
        writeFile(dir + "/Z_Palto" + std::to_string(n) + ".dat",
                  tinyPicture(formats[n % 4], centre ? w0 : w1, centre ? h0 : h1, static_cast<uint32_t>(n)));
    }
    writeFile(dir + "/Z_PaltoM.dat", tinyPicture(Format::Png, 2 * w1 + 10, 2 * h1 + 10, 9));
    writeFile(dir + "/Z_Palto.ini", {'1', '\r', '\n'});
}

}  // namespace zp::fixtures
