/*
 * Gives tests a throwaway directory, whole-file reading and writing, and a headless saver started
 * on such a directory. The directory must outlive the saver's use of its files, because its
 * destructor deletes them.
 */
#include "tests/fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "program/program_events.h"

namespace zp::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp overwrites the X's in place, hence the writable string; it makes the directory for
    // its owner alone, so the mode is widened afterwards.
    std::string templ = (fs::temp_directory_path() / "zp-test-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot make a temporary directory in " + fs::temp_directory_path().string());
    ::chmod(templ.c_str(), 0755);
    path_ = templ;
}

TempDir::~TempDir() {
    // Errors go into ec because an exception leaving a destructor would end the test program.
    std::error_code ec;
    // Give back the permissions a case may have taken away, so everything can go.
    ::chmod(path_.c_str(), 0755);
    // Each directory is opened up before the increment descends into it. Links are skipped, as
    // chmod would follow them to a target outside.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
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
    // Rows lie one after another: at width 640, (3, 2) is element 1283. The mask drops the top
    // byte, leaving 0xRRGGBB.
    return f.pixels.at(static_cast<size_t>(y) * f.width + x) & 0xFFFFFF;
}

}  // namespace zp::test
