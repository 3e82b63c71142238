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
#include "tests/reliability/picture_fixtures.h"

namespace zp {
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
}
}  // namespace zp

namespace zp::test {

// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes, whatever permissions a test took away inside. Readable and
// searchable by every user, so that a case run as another user can reach it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& p, const std::string& bytes);
std::string readFile(const std::filesystem::path& p);

using fixtures::pictureColour;
using fixtures::solidPicture;
using fixtures::writePictureSet;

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
