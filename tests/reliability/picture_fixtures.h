#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zp::fixtures {

using Bytes = std::vector<uint8_t>;

enum class Format { Png, Bmp, Jpeg, Gif };
inline constexpr Format kAllFormats[] = {Format::Png, Format::Bmp, Format::Jpeg, Format::Gif};
const char* formatName(Format f);

// A small, valid picture of w x h pixels: a colour gradient that `seed` shifts (in four
// colours for GIF). JPEG at quality 90.
Bytes tinyPicture(Format f, int w, int h, uint32_t seed = 0);

// A GIF of w x h pixels in up to four colours (0xRRGGBB): pixel i, counted row by row, has
// colours[colourOf(i)].
Bytes indexedGif(int w, int h, const std::array<uint32_t, 4>& colours, const std::function<int(int)>& colourOf);

// An interlaced GIF of w x h pixels in four colours, its rows stored pass by pass.
Bytes interlacedGif(int w, int h);

// A BMP with a 40-byte info header, `colours` palette entries runLengthColour(i), the given
// compression (1: 8 bits a pixel in runs, 2: 4 bits) and run-length data as it stands.
Bytes runLengthBmp(int bits, int compression, int w, int h, const std::vector<uint8_t>& data, int colours = 16);
// A BMP with a 40-byte info header and BITFIELDS compression: 16 or 32 bits a pixel, the
// red, green and blue channel masks after the header, and `pixels` as stored values, rows
// bottom up.
Bytes bitfieldsBmp(int bits, int w, int h, const std::array<uint32_t, 3>& masks, const std::vector<uint32_t>& pixels);
// Never black, so pixels run-length data does not reach stand out.
inline uint32_t runLengthColour(int i) { return uint32_t(0x20 + i) << 16 | uint32_t(0x40 + i) << 8 | uint32_t(0x60 + i); }

// A picture of one colour (0xRRGGBB) in the given format ("PNG", "BMP", "JPEG" at quality
// 100, "GIF"), as file bytes.
std::string solidPicture(int width, int height, uint32_t rgb, const char* format = "PNG");

// The same file with other dimensions written into its header (PNG IHDR with its CRC
// recomputed, BMP info header, GIF screen and image descriptors, JPEG SOF); the pixel data
// is left as it is. Values wider than the format's field are truncated to it.
Bytes withHeaderSize(Format f, Bytes file, int64_t width, int64_t height);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

// The colour of each picture of a solid set: easy to tell apart on a frame.
uint32_t pictureColour(int n);  // n = 0..6, 7 for the mask

// How the pictures of a set are filled.
enum class Fill {
    SolidPng,      // one colour each, pictureColour(n), all PNG
    EveryFormat,   // gradients, in PNG, BMP, JPEG and GIF by turns, so a run meets every decoder
};

// Writes a complete, valid picture set into `dir`: pictures 0, 5 and 6 of the centre size, 1 to
// 4 of the cell size, and a mask 10 px larger than the block each way; plus the settings file
// with the bytes `ini` when it is not null.
void writePictureSet(const std::filesystem::path& dir, int centreW, int centreH, int cellW, int cellH,
                     const char* ini = "1\r\n", Fill fill = Fill::SolidPng);

}  // namespace zp::fixtures
