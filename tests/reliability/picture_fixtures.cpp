/*
 * Builds small pictures as byte vectors and writes them to disk, as input for the tests. Pixels
 * come from a formula or a single colour and go through the project's PNG, BMP, JPEG and GIF
 * encoders, while the run-length and bitfields BMPs are put together byte by byte. Some pictures
 * are then patched in place, to declare another size or a different row order, so the patch
 * offsets depend on the exact header layout of each format. writePictureSet ties the parts
 * together and fills a directory with numbered pictures, a mask and optionally a settings file.
 */
#include "tests/reliability/picture_fixtures.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/codecs/picture_encoders.h"

namespace zp::fixtures {

namespace {

// Row by row, one 0xRRGGBB value per pixel: red grows with x, green with y, and blue follows x *
// y. The seed shifts all three, so pictures of one size differ. Dividing by at least 1 keeps
// one-pixel widths and heights from dividing by zero, and the mask wraps each channel: at the
// right edge with seed 7, red is 255 + 259 = 514, stored as 2.
std::vector<uint32_t> gradient(int w, int h, uint32_t seed) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(((x * 255 / std::max(1, w - 1) + seed * 37) & 0xFF) << 16 |
                             ((y * 255 / std::max(1, h - 1) + seed * 91) & 0xFF) << 8 | ((seed * 53 + x * y) & 0xFF));
    return pixels;
}

// Takes no GIF, which needs palette indices instead of RGB values: that case leaves the bytes
// empty and so ends in the same exception as a failed encoder.
Bytes encoded(Format f, const std::vector<uint32_t>& pixels, int w, int h, int jpegQuality) {
    Bytes bytes;
    switch (f) {
        case Format::Png: bytes = encodePng(pixels, w, h); break;
        case Format::Bmp: bytes = encodeBmp(pixels, w, h); break;
        case Format::Jpeg: bytes = encodeJpeg(pixels, w, h, jpegQuality); break;
        case Format::Gif: break;
    }
    if (bytes.empty()) throw std::runtime_error(std::string("cannot write a ") + formatName(f) + " picture");
    return bytes;
}

// Four vertical bars, shifted by one colour on each row, so the picture varies in both directions.
// Below four pixels of width a bar is still one pixel wide, which avoids a division by zero.
Bytes gif(int w, int h, uint32_t seed) {
    return indexedGif(w, h, {0x000000, 0xE04030, 0x30A050, 0x4060E0}, [&](int i) {
        return ((i % w) / std::max(1, w / 4) + i / w + static_cast<int>(seed)) % 4;
    });
}

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// These helpers overwrite bytes inside a finished picture and never lengthen it; at() throws if
// the picture is too short to hold the field.
void put32be(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void put32le(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
void put16be(Bytes& b, size_t at, uint32_t v) { b.at(at) = (v >> 8) & 0xFF; b.at(at + 1) = v & 0xFF; }
void put16le(Bytes& b, size_t at, uint32_t v) { b.at(at) = v & 0xFF; b.at(at + 1) = (v >> 8) & 0xFF; }

}  // namespace

// colourOf receives the row-major pixel number. Its result is cut to two bits, so no index can
// point past the four colours.
Bytes indexedGif(int w, int h, const std::array<uint32_t, 4>& colours, const std::function<int(int)>& colourOf) {
    std::vector<uint8_t> indices(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(colourOf(static_cast<int>(i)) & 3);
    Bytes bytes = encodeGif(indices, w, h, colours);
    if (bytes.empty()) throw std::runtime_error("cannot write a gif picture");
    return bytes;
}

Bytes interlacedGif(int w, int h) {
    std::vector<uint8_t> indices;
    // GIF interlacing stores rows in four passes; with h = 8 the order is 0, 4, 2, 6, 1, 3, 5, 7.
    // The colour is computed from the real row y, so a decoder that puts the rows back shows an
    // even pattern.
    for (auto [first, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
        for (int y = first; y < h; y += step)
            for (int x = 0; x < w; ++x) indices.push_back(static_cast<uint8_t>((x / 3 + y) % 4));
    Bytes gif = encodeGif(indices, w, h, std::vector<uint32_t>{0x102030, 0xE04030, 0x30A050, 0x4060E0});
    if (gif.empty()) throw std::runtime_error("cannot write a gif picture");
    // 13 bytes of header and screen descriptor, 12 for four RGB colours, then 9 into the image
    // descriptor. This holds only while the encoder puts no extension block before the image.
    gif.at(13 + 12 + 9) |= 0x40;  // the frame descriptor's flags, after the screen and its table
    return gif;
}

namespace {

void putLittleEndian(Bytes& out, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A BMP's file header and 40-byte info header, for `extra` bytes of table (palette or
// channel masks) and `data` bytes of pixel data after them.
Bytes bmpHeaders(int bits, int compression, int w, int h, uint32_t extra, uint32_t data, uint32_t colours) {
    Bytes out = {'B', 'M'};
    // Pixel data starts after both headers and the table: a 16-colour palette adds 64 bytes and
    // gives 118.
    const uint32_t offset = 14 + 40 + extra;
    for (uint32_t v : {offset + data, 0u, offset, 40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h)})
        putLittleEndian(out, v, 4);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, static_cast<uint32_t>(bits), 2);
    for (uint32_t v : {static_cast<uint32_t>(compression), data, 0u, 0u, colours, 0u}) putLittleEndian(out, v, 4);
    return out;
}

}  // namespace

// The data must already be run-length encoded, since it is copied as it stands.
Bytes runLengthBmp(int bits, int compression, int w, int h, const std::vector<uint8_t>& data, int colours) {
    Bytes out = bmpHeaders(bits, compression, w, h, 4 * static_cast<uint32_t>(colours), static_cast<uint32_t>(data.size()),
                           static_cast<uint32_t>(colours));
    for (int i = 0; i < colours; ++i) putLittleEndian(out, runLengthColour(i), 4);  // blue, green, red, 0
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes bitfieldsBmp(int bits, int w, int h, const std::array<uint32_t, 3>& masks, const std::vector<uint32_t>& pixels) {
    // Rows are padded to a multiple of four bytes: three 16-bit pixels take 6 bytes and get 2
    // more, a stride of 8.
    const int stride = (w * bits + 31) / 32 * 4;
    Bytes out = bmpHeaders(bits, 3 /* BITFIELDS */, w, h, 12, static_cast<uint32_t>(stride * h), 0);
    for (uint32_t m : masks) putLittleEndian(out, m, 4);
    // The height in the header is positive, so the first row of pixels is the bottom row of the
    // picture.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) putLittleEndian(out, pixels[static_cast<size_t>(y * w + x)], bits / 8);
        for (int pad = w * bits / 8; pad < stride; ++pad) out.push_back(0);
    }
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
        case Format::Gif: return gif(w, h, seed);
        default: return encoded(f, gradient(w, h, seed), w, h, 90);
    }
    return {};
}

// Changes only the size a picture declares; its pixel data stays as encoded. The picture is taken
// by value, so the caller's copy is untouched. PNG and BMP store 32 bits, so -1 becomes
// 0xFFFFFFFF, while GIF and JPEG keep the low 16 bits and turn 65537 into 1.
Bytes withHeaderSize(Format f, Bytes b, int64_t width, int64_t height) {
    const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    switch (f) {
        case Format::Png:  // signature, IHDR length and type, then width and height
            put32be(b, 16, w);
            put32be(b, 20, h);
            // The checksum covers the chunk type and its 13 data bytes, and must be computed after
            // both sizes are in place, or a decoder could reject the chunk before looking at the
            // size.
            put32be(b, 29, crc32(b.data() + 12, 17));
            break;
        case Format::Bmp:  // file header, then the info header's width and height
            put32le(b, 18, w);
            put32le(b, 22, h);
            break;
        case Format::Gif: {
            put16le(b, 6, w);
            put16le(b, 8, h);
            // The low three bits hold the table size as a power of two less one: a value of 1
            // means 4 colours, 3 << 2 = 12 bytes.
            const size_t table = (b.at(10) & 0x80) ? 3u << ((b[10] & 7) + 1) : 0;
            size_t at = 13 + table;
            while (at < b.size() && b[at] == 0x21) {  // extension blocks before the image
                // Skips the introducer and label; the sub-blocks that follow each begin with their
                // length, and a zero length ends them.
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
                // Baseline and progressive frame headers. After the marker come two length bytes
                // and one of precision, then height before width.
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

// A file that cannot be opened gives an empty result, not an exception.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The format name is matched in capitals, and any name other than GIF, BMP or JPEG gives a PNG.
std::string solidPicture(int width, int height, uint32_t rgb, const char* format) {
    const std::string name = format;
    Bytes bytes;
    if (name == "GIF") {
        bytes = indexedGif(width, height, {rgb, 0, 0, 0}, [](int) { return 0; });
    } else {
        const Format f = name == "BMP" ? Format::Bmp : name == "JPEG" ? Format::Jpeg : Format::Png;
        bytes = encoded(f, std::vector<uint32_t>(static_cast<size_t>(width) * height, rgb), width, height, 100);
    }
    return std::string(bytes.begin(), bytes.end());
}

// n must be 0 to 7: the seven numbered pictures, then the mask.
uint32_t pictureColour(int n) {
    static const uint32_t colours[] = {0xC03020, 0x20A040, 0x2040C0, 0xC0C020, 0x20C0C0, 0xA020A0, 0x808080, 0xF0E0D0};
    return colours[n];
}

void writePictureSet(const std::filesystem::path& dir, int centreW, int centreH, int cellW, int cellH, const char* ini,
                     Fill fill) {
    const auto picture = [&](int n, int w, int h) {
        if (fill == Fill::SolidPng) {
            const std::string png = solidPicture(w, h, pictureColour(n));
            return Bytes(png.begin(), png.end());
        }
        // Formats repeat every four pictures, so 0 and 4 share one; the mask is a PNG whatever the
        // fill.
        return tinyPicture(n == 7 ? Format::Png : kAllFormats[n % 4], w, h, static_cast<uint32_t>(n == 7 ? 9 : n));
    };
    for (int n = 0; n <= 6; ++n) {
        const bool centre = n == 0 || n == 5 || n == 6;
        writeFile((dir / ("Z_Palto" + std::to_string(n) + ".dat")).string(),
                  picture(n, centre ? centreW : cellW, centre ? centreH : cellH));
    }
    // The mask spans two cells each way plus 10 pixels: cells of 50 by 30 give 110 by 70.
    writeFile((dir / "Z_PaltoM.dat").string(), picture(7, 2 * cellW + 10, 2 * cellH + 10));
    // With a null ini no settings file is written.
    if (ini) writeFile((dir / "Z_Palto.ini").string(), Bytes(ini, ini + std::char_traits<char>::length(ini)));
}

}  // namespace zp::fixtures
