#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "settings/form2.h"
#include "startup/form1.h"

namespace zp {
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
}
}  // namespace zp

namespace zp::test {

// A private program directory, removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& p, const std::string& bytes);
std::string readFile(const std::filesystem::path& p);

// A solid picture in the given format ("PNG", "BMP", "JPEG", "GIF"), as file bytes.
std::string solidPicture(int width, int height, uint32_t rgb, const char* format = "PNG");

// The colour of each picture a fixture writes: easy to tell apart on a frame.
uint32_t pictureColour(int n);  // n = 0..6, 7 for the mask

// Writes the eight pictures: 0, 5 and 6 of centre size, 1 to 4 of cell size, and a mask
// 10 px larger than the block; plus the settings file when `ini` is not null.
void writePictureSet(const TempDir& dir, int centreW, int centreH, int cellW, int cellH,
                     const char* ini = "1\r\n");

// A headless saver over a directory.
struct Saver {
    explicit Saver(const TempDir& dir, std::string args = "", int width = 640, int height = 480,
                   int copies = 1);
    HeadlessPlatform platform;
    Session& session;
    Form1& form() { return form1(session); }
    Form2& dialog() { return form2(session); }
    uint32_t pixel(int x, int y) const;  // 0xRRGGBB of the current frame
};

}  // namespace zp::test
