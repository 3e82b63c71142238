#include "tests/fixture.h"

#include <QBuffer>
#include <QImage>

#include <fstream>
#include <random>
#include <sstream>

#include "startup/program_events.h"
#include "tests/reliability/picture_fixtures.h"

namespace zp::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("zp-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

std::string solidGif(int width, int height, uint32_t rgb) {
    const fixtures::Bytes g = fixtures::indexedGif(width, height, {rgb, 0, 0, 0}, [](int) { return 0; });
    return std::string(g.begin(), g.end());
}

}  // namespace

std::string solidPicture(int width, int height, uint32_t rgb, const char* format) {
    if (std::string(format) == "GIF") return solidGif(width, height, rgb);
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(rgb));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format, 100);
    return bytes.toStdString();
}

uint32_t pictureColour(int n) {
    static const uint32_t colours[] = {0xC03020, 0x20A040, 0x2040C0, 0xC0C020, 0x20C0C0, 0xA020A0, 0x808080, 0xF0E0D0};
    return colours[n];
}

void writePictureSet(const TempDir& dir, int centreW, int centreH, int cellW, int cellH, const char* ini) {
    for (int n : {0, 5, 6}) writeFile(dir / ("Z_Palto" + std::to_string(n) + ".dat"), solidPicture(centreW, centreH, pictureColour(n)));
    for (int n = 1; n <= 4; ++n) writeFile(dir / ("Z_Palto" + std::to_string(n) + ".dat"), solidPicture(cellW, cellH, pictureColour(n)));
    writeFile(dir / "Z_PaltoM.dat", solidPicture(2 * cellW + 10, 2 * cellH + 10, pictureColour(7)));
    if (ini) writeFile(dir / "Z_Palto.ini", ini);
}

namespace {
HeadlessPlatform::Options optionsFor(const TempDir& dir, std::string args, int width, int height, int copies) {
    HeadlessPlatform::Options o;
    o.programDirectory = dir.str();
    o.argumentText = std::move(args);
    o.screenWidth = width;
    o.screenHeight = height;
    o.runningCopies = copies;
    return o;
}
}  // namespace

Saver::Saver(const TempDir& dir, std::string args, int width, int height, int copies)
    : platform(optionsFor(dir, std::move(args), width, height, copies), ProgramEvents()), session(platform.start()) {}

uint32_t Saver::pixel(int x, int y) const {
    const Image& f = session.frame();
    return f.pixels.at(static_cast<size_t>(y) * f.width + x) & 0xFFFFFF;
}

}  // namespace zp::test
