#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zp::fixtures {

using Bytes = std::vector<uint8_t>;

enum class Format { Png, Bmp, Jpeg, Gif };
inline constexpr Format kAllFormats[] = {Format::Png, Format::Bmp, Format::Jpeg, Format::Gif};
const char* formatName(Format f);

// A small, valid picture of w x h pixels: a colour gradient that `seed` shifts. PNG, BMP and
// JPEG are written by Qt; GIF (which Qt only reads) by a minimal encoder of our own.
Bytes tinyPicture(Format f, int w, int h, uint32_t seed = 0);

// A GIF of w x h pixels in up to four colours (0xRRGGBB): pixel i, counted row by row, has
// colours[colourOf(i)]. Qt reads GIF but does not write it; this is the tests' one encoder.
// The LZW stream stays "uncompressed": a clear code before every two pixels keeps the code
// width at 3 bits, which is all a decoder needs.
Bytes indexedGif(int w, int h, const std::array<uint32_t, 4>& colours, const std::function<int(int)>& colourOf);

// The same file with other dimensions written into its header (PNG IHDR with its CRC
// recomputed, BMP info header, GIF screen and image descriptors, JPEG SOF); the pixel data
// is left as it is. Values wider than the format's field are truncated to it.
Bytes withHeaderSize(Format f, Bytes file, int64_t width, int64_t height);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

// A directory with a complete, valid picture set and settings file "1" CR LF, small enough
// to run whole cycles quickly: pictures 0 and 5 of w0 x h0, 1 to 4 of w1 x h1, and the mask
// 10 px larger than the block each way.
void writePictureSet(const std::string& dir, int w0 = 40, int h0 = 30, int w1 = 30, int h1 = 20);

}  // namespace zp::fixtures
