// Hostile picture and settings files, made at test time, in the places of the real ones.
// Whatever lies there, the saver runs whole cycles, nothing crashes and memory stays
// bounded; a picture it cannot use is the empty picture, a settings file it cannot read
// is the normal speed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "program/program_events.h"
#include "settings/form2.h"
#include "startup/form1.h"
#include "tests/fixture.h"
#include "tests/reliability/picture_fixtures.h"
#include "tests/reliability/support.h"

namespace zp {
namespace {

namespace fs = std::filesystem;
namespace fx = fixtures;
using test::TempDir;

// Pictures 0 and 1 decide the layout and the mask is the largest surface: the cases go
// into these three places, the other pictures stay valid.
const char* const kTargets[] = {"Z_Palto0.dat", "Z_Palto1.dat", "Z_PaltoM.dat"};
// Pictures 0 and 1 differ in size, so a buffer that took the wrong file would show in runCycles.
constexpr int kW0 = 40, kH0 = 30, kW1 = 30, kH1 = 20;

// What a case puts in a file's place; `size` is the picture the place normally holds.
using Maker = std::function<void(const std::string& path, int w, int h)>;

// `make` runs inside the test, after the valid file has been removed, so it finds the path free.
// With `mayDecode` false the buffer must end up empty; with true it may be empty or have the full
// normal size, but nothing in between.
struct PictureCase {
    std::string name;
    Maker make;
    bool mayDecode = false;  // a damaged file whose readable part still makes a picture
};

// The size a valid picture has in this place. The mask follows from picture 1: 2 * 30 + 10 by 2 *
// 20 + 10, so 70 x 50. Any name other than the first two is taken as the mask.
void sizeOf(const std::string& target, int& w, int& h) {
    if (target == "Z_Palto0.dat") { w = kW0; h = kH0; }
    else if (target == "Z_Palto1.dat") { w = kW1; h = kH1; }
    else { w = 2 * kW1 + 10; h = 2 * kH1 + 10; }
}

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

std::vector<PictureCase> pictureCases() {
    std::vector<PictureCase> cases;
    auto add = [&](std::string name, Maker m, bool mayDecode = false) { cases.push_back({std::move(name), std::move(m), mayDecode}); };

    add("zero_bytes", [](const std::string& p, int, int) { fx::writeFile(p, {}); });
    for (fx::Format f : fx::kAllFormats) {
        const std::string fmt = fx::formatName(f);
        for (double at : {0.0, 0.02, 0.1, 0.5, 0.9, 0.99}) {
            // The makers run long after these loops have ended, so they capture the format and the
            // fraction by value. The percentage is part of the name, which must be unique among
            // the tests.
            add("truncated_" + fmt + "_at_" + std::to_string(static_cast<int>(at * 100)) + "pct",
                [f, at](const std::string& p, int w, int h) {
                    fx::Bytes b = fx::tinyPicture(f, w, h, 3);
                    // Keeps at least one byte, so the 0 % case differs from zero_bytes, and the
                    // next line drops at least one, so the file is never whole. Of 1000 bytes,
                    // 0.02 keeps 20 and 0.99 keeps 990.
                    const size_t keep = std::max<size_t>(1, static_cast<size_t>(b.size() * at));
                    b.resize(std::min(keep, b.size() - 1));
                    fx::writeFile(p, b);
                },
                true);
        }
        // The header claims a size that the few bytes of picture data behind it do not have. 65535
        // x 65535 pixels of four bytes are about 16 GiB, more than 32 bits can count, so neither
        // the product nor an allocation made from it may be relied on. The expected result is an
        // empty buffer.
        for (auto [w, h] : {std::pair<int64_t, int64_t>{65535, 65535}, {65535, 1}, {1, 65535}, {0, 0}})
            add("header_" + fmt + "_" + std::to_string(w) + "x" + std::to_string(h),
                [f, w, h](const std::string& p, int pw, int ph) { fx::writeFile(p, fx::withHeaderSize(f, fx::tinyPicture(f, pw, ph, 4), w, h)); });
    }
    // Sizes are int64_t because 0x80000000 does not fit a signed 32-bit number. 16384 x 2048 looks
    // harmless beside the others, but at four bytes a pixel it is 128 MiB, twice the growth that
    // runCycles allows.
    for (auto [w, h] : {std::pair<int64_t, int64_t>{0x7FFFFFFF, 0x7FFFFFFF}, {0x80000000, 1}, {100000, 100000}, {16384, 2048}})
        add("header_png_" + std::to_string(w) + "x" + std::to_string(h),
            [w, h](const std::string& p, int pw, int ph) { fx::writeFile(p, fx::withHeaderSize(fx::Format::Png, fx::tinyPicture(fx::Format::Png, pw, ph), w, h)); });
    // BMP sizes are signed, and a negative height means rows stored from the top down. INT32_MIN
    // has no positive counterpart in 32 bits, so simply negating it would overflow.
    for (auto [w, h] : {std::pair<int64_t, int64_t>{0x7FFFFFFF, 0x7FFFFFFF}, {65535, -65535}, {-30, 20}, {30, INT32_MIN}, {100000, 100000}})
        add("header_bmp_" + std::to_string(w) + "x" + std::to_string(h),
            [w, h](const std::string& p, int pw, int ph) { fx::writeFile(p, fx::withHeaderSize(fx::Format::Bmp, fx::tinyPicture(fx::Format::Bmp, pw, ph), w, h)); });

    // Channel masks of all 32 bits once divided by zero.
    add("bmp_bitfields_mask_of_all_32_bits", [](const std::string& p, int w, int h) {
        const std::vector<uint32_t> grey(static_cast<size_t>(w) * h, 0x80808080);
        fx::writeFile(p, fx::bitfieldsBmp(32, w, h, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, grey));
    }, true);
    add("text", [](const std::string& p, int, int) { fx::writeFile(p, {'h', 'e', 'l', 'l', 'o', '\n'}); });
    add("random_bytes", [](const std::string& p, int, int) {
        // A fixed seed gives the same bytes in every run, so a failure can be repeated.
        std::mt19937 rng(5);
        fx::Bytes b(4096);
        for (auto& c : b) c = static_cast<uint8_t>(rng());
        fx::writeFile(p, b);
    });
    add("png_signature_then_garbage", [](const std::string& p, int, int) {
        fx::Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        b.resize(200, 0xEE);
        fx::writeFile(p, b);
    });
    add("gif_header_only", [](const std::string& p, int, int) { fx::writeFile(p, {'G', 'I', 'F', '8', '9', 'a', 0x10, 0, 0x10, 0}); });
    add("jpeg_markers_only", [](const std::string& p, int, int) { fx::writeFile(p, {0xFF, 0xD8, 0xFF, 0xD9}); });
    // On Linux a directory can be opened for reading and fails only at the read, so a successful
    // open proves nothing.
    add("a_directory", [](const std::string& p, int, int) { fs::create_directory(p); });
    add("dangling_symlink", [](const std::string& p, int, int) { fs::create_symlink(p + ".gone", p); });
    add("symlink_loop", [](const std::string& p, int, int) { fs::create_symlink(fs::path(p).filename(), p); });
    // This has no end, so reading until the end of the file would never return.
    add("symlink_to_dev_zero", [](const std::string& p, int, int) { fs::create_symlink("/dev/zero", p); });
    // Opening a fifo for reading waits for a writer, and none ever comes, so a plain open would
    // hang the test. A failed ASSERT leaves only this lambda, not the test that called it.
    add("fifo", [](const std::string& p, int, int) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); });
    // A whole, valid picture with zeros after it up to 300 MB. Since `mayDecode` stays false, it
    // has to be refused for its size, not read in and decoded.
    add("sparse_file_of_300MB", [](const std::string& p, int w, int h) {
        fx::writeFile(p, fx::tinyPicture(fx::Format::Png, w, h));
        fs::resize_file(p, 300LL * 1024 * 1024);
    });
    return cases;
}

// Runs two whole cycles at the normal speed (68 s each) with frames every 40 ms and checks
// the run went on; "" when it did.
std::string runCycles(const std::string& dir, const std::string& target, bool mayDecode) {
    // Taken before the platform is made, so the difference at the end includes loading the
    // pictures.
    const long peakBefore = reliability::peakResidentKb();
    HeadlessPlatform::Options o;
    o.programDirectory = dir;
    o.screenWidth = 160;
    o.screenHeight = 120;
    o.frameInterval = 40;
    HeadlessPlatform platform(o, ProgramEvents());
    Session& s = platform.start();
    if (!s.saverShown()) return "the saver did not start";

    const PicBufControl& buf = target == "Z_Palto0.dat" ? form1(s).PicBuf[0]
                             : target == "Z_Palto1.dat" ? form1(s).PicBuf[1] : form1(s).PicBuf_Mask;
    int w = 0, h = 0;
    sizeOf(target, w, h);
    const bool empty = buf.Width() == 0 && buf.Height() == 0;
    const bool whole = buf.Width() == w && buf.Height() == h;
    // A damaged file either fails completely or keeps its normal size, 40 x 30 for picture 0. Any
    // other size would come from a header that was believed.
    if (!(empty || (mayDecode && whole)))
        return "picture holds " + std::to_string(buf.Width()) + "x" + std::to_string(buf.Height());
    // What a damaged file still gives is an opaque picture like any other.
    if (const Picture pic = buf.Picture(); pic && pic->width > 0)
        for (uint32_t px : pic->pixels)
            if ((px >> 24) != 0xFF) return "a pixel of the picture is not opaque";
    // Picture 2 is never a target, so its width shows that one bad file does not stop the loading
    // of the others.
    if (form1(s).PicBuf[2].Width() != kW1) return "a valid picture beside it did not load";

    // Five ticks of 10000 ms and 18000 ms more make 68000 ms. The first cycle begins at 1000 ms,
    // so the second begins at 69000 and the third at 137000.
    const int64_t cycle = 5 * 10000 + 18000;
    for (int k = 1; k <= 2; ++k) {
        // 2001 ms before the next cycle begins: 66999 ms for the first cycle and 134999 ms for the
        // second. The time only moves forward, so the checks have to stay in this order.
        platform.advanceTo(1000 + k * cycle - 2001);  // the end of step 13 of cycle k
        if (platform.ended || form1(s).Phase != 13) return "cycle " + std::to_string(k) + " did not reach step 13";
    }
    platform.advanceTo(1000 + 2 * cycle + 100);
    if (form1(s).Phase != 1) return "the third cycle did not begin";
    // By now 137100 ms have passed, room for some 3400 frames at 40 ms each. The low bound catches
    // a saver that keeps its phases going but no longer draws.
    if (platform.presents < 100) return "only " + std::to_string(platform.presents) + " frames were presented";
    const long grown = reliability::peakResidentKb() - peakBefore;
    if (grown > 64 * 1024) return "peak memory grew by " + std::to_string(grown / 1024) + " MiB";
    return "";
}

class HostilePicture : public ::testing::TestWithParam<std::tuple<PictureCase, const char*>> {};

TEST_P(HostilePicture, SaverRunsWholeCycles) {
    const auto& [c, target] = GetParam();
    TempDir dir;
    // Starts from a complete valid set, so the one replaced file is the only thing that can go
    // wrong.
    fx::writePictureSet(dir, kW0, kH0, kW1, kH1, "1\r\n", fx::Fill::EveryFormat);
    const std::string path = dir / target;
    // The old file has to go first: making a directory, a link or a fifo fails where something
    // already exists.
    fs::remove(path);
    int w = 0, h = 0;
    sizeOf(target, w, h);
    c.make(path, w, h);
    EXPECT_EQ(runCycles(dir.path(), target, c.mayDecode), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePicture, ::testing::Combine(::testing::ValuesIn(pictureCases()), ::testing::ValuesIn(kTargets)),
                         [](const auto& info) {
                             std::string t = std::get<1>(info.param);
                             std::string name = std::get<0>(info.param).name + "_in_" + t.substr(0, t.find('.'));
                             // GoogleTest takes only letters, digits and underscores in names, so
                             // the minus of a negative height is replaced as well. The cast
                             // matters because isalnum is undefined for negative char values.
                             for (char& ch : name) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A picture file that the user running the saver may not read.
TEST(HostilePicture, UnreadableByPermission) {
    TempDir dir;
    fx::writePictureSet(dir, kW0, kH0, kW1, kH1, "1\r\n", fx::Fill::EveryFormat);
    // Mode 0200 leaves the owner write access only.
    for (const char* target : kTargets) ::chmod((dir / target).c_str(), 0200);
    // Root may read a file whatever its mode, so the check runs in a child with asNobody set. The
    // child hands back a string, which is why runCycles returns its complaint as text instead of
    // using assertions.
    const std::string result = reliability::runInChild({.asNobody = true}, [&] {
        for (const char* target : kTargets) {
            std::string r = runCycles(dir.path(), target, false);
            if (!r.empty()) return std::string(target) + ": " + r;
        }
        return std::string();
    });
    // A result with this prefix means the check was not carried out, which is neither a pass nor a
    // failure.
    if (result.rfind("SKIP:", 0) == 0) GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
}

// ---- the settings file ----

struct SettingsCase {
    // Used unchanged as the test's name, so only letters, digits and underscores are possible
    // here.
    std::string name;
    std::function<void(const std::string& path)> make;
    char speed;  // the speed code it reads as
};

void writeText(const std::string& p, const std::string& s) { fx::writeFile(p, fx::Bytes(s.begin(), s.end())); }

// The first byte alone decides: `20000` reads as 2, while a blank, a byte order mark or a NUL
// before the digit gives the normal speed, 1. What cannot be read at all gives 1 too.
std::vector<SettingsCase> settingsCases() {
    return {
        {"missing", [](const std::string&) {}, '1'},
        {"empty", [](const std::string& p) { writeText(p, ""); }, '1'},
        {"digit_without_line_end", [](const std::string& p) { writeText(p, "0"); }, '0'},
        {"long_number", [](const std::string& p) { writeText(p, "20000\r\n"); }, '2'},
        {"leading_blank", [](const std::string& p) { writeText(p, " 2\r\n"); }, '1'},
        {"byte_order_mark", [](const std::string& p) { writeText(p, "\xEF\xBB\xBF" "2\r\n"); }, '1'},
        {"double_byte_digit", [](const std::string& p) { writeText(p, "\x82\x51\r\n"); }, '1'},
        {"nul_byte", [](const std::string& p) { writeText(p, std::string("\0" "2", 2)); }, '1'},
        {"only_line_end", [](const std::string& p) { writeText(p, "\r\n"); }, '1'},
        {"binary_garbage", [](const std::string& p) {
             fx::Bytes b(1000);
             // The first byte is 0x80, no digit. A 2 does occur, at index 62, so a reader that
             // searched for a digit would be found out.
             for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 0x80);
             fx::writeFile(p, b);
         }, '1'},
        {"sparse_file_of_2GB", [](const std::string& p) {
             writeText(p, "0\r\n");
             // The LL keeps the product in 64 bits, as 2 GiB is one more than a 32-bit int can
             // hold. The digit at the front still counts, so the size alone is no reason to fall
             // back.
             fs::resize_file(p, 2LL * 1024 * 1024 * 1024);
         }, '0'},
        {"a_directory", [](const std::string& p) { fs::create_directory(p); }, '1'},
        {"dangling_symlink", [](const std::string& p) { fs::create_symlink(p + ".gone", p); }, '1'},
        {"symlink_loop", [](const std::string& p) { fs::create_symlink(fs::path(p).filename(), p); }, '1'},
        {"symlink_to_a_valid_file", [](const std::string& p) {
             // The real file lies beside the link, whose target is therefore just a file name.
             writeText(p + ".real", "2\r\n");
             fs::create_symlink(fs::path(p).filename().string() + ".real", p);
         }, '2'},
        {"symlink_to_dev_zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, '1'},
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, '1'},
    };
}

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// Milliseconds per tick; every code other than 0 and 2 means the normal 10000.
int16_t intervalOf(char speed) { return speed == '0' ? 20000 : speed == '2' ? 6000 : 10000; }

// Run mode reads the speed and runs a whole cycle at it; the dialog selects the same
// option. "" when all of that held.
std::string checkSettings(const std::string& dir, char speed) {
    HeadlessPlatform::Options o;
    o.programDirectory = dir;
    o.screenWidth = 160;
    o.screenHeight = 120;
    {
        // The inner block ends this platform before the one for the dialog is made with the same
        // options.
        HeadlessPlatform platform(o, ProgramEvents());
        Session& s = platform.start();
        if (!s.saverShown()) return "the saver did not start";
        if (form1(s).TickInterval != intervalOf(speed)) return "interval " + std::to_string(form1(s).TickInterval);
        // Five ticks at the speed that was read, the 18000 ms that do not depend on it, and 100 ms
        // into the next cycle: 119100 ms at speed 0, 69100 at 1 and 49100 at 2.
        platform.advanceTo(1000 + 5 * form1(s).TickInterval + 18000 + 100);
        if (form1(s).Phase != 1 || platform.ended) return "no whole cycle";
    }
    o.argumentText = "/c";
    HeadlessPlatform platform(o, ProgramEvents());
    Session& s = platform.start();
    if (!s.dialogShown()) return "the dialog did not show";
    const int option = speed == '0' ? 0 : speed == '2' ? 2 : 1;
    if (!form2(s).opt_Speed[option].Value()) return "option " + std::to_string(option) + " is not selected";
    // Leaves through Cancel, after which the caller checks that the directory is unchanged.
    s.dialogClicked(form2(s).cmd_Cancel.id);
    return platform.ended ? "" : "Cancel did not end the program";
}

class HostileSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(HostileSettings, ReadsAsTheTableSays) {
    TempDir dir;
    fx::writePictureSet(dir, 40, 30, 30, 20, "1\r\n", fx::Fill::EveryFormat);
    const std::string ini = dir / "Z_Palto.ini";
    fs::remove(ini);
    GetParam().make(ini);
    // Listed after the case is made, so its own file, link or directory belongs to the expected
    // state.
    const auto before = reliability::listDir(dir.path());
    EXPECT_EQ(checkSettings(dir.path(), GetParam().speed), "");
    EXPECT_EQ(reliability::listDir(dir.path()), before) << "reading or cancelling changed the directory";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileSettings, ::testing::ValuesIn(settingsCases()),
                         [](const auto& info) { return info.param.name; });

TEST(HostileSettings, UnreadableByPermissionReadsAsNormal) {
    TempDir dir;
    fx::writePictureSet(dir, 40, 30, 30, 20, "1\r\n", fx::Fill::EveryFormat);
    // The file says 2 but the normal speed is expected, so a read that got through in spite of the
    // mode would show as an interval of 6000 instead of 10000.
    writeText(dir / "Z_Palto.ini", "2\r\n");
    ::chmod((dir / "Z_Palto.ini").c_str(), 0200);
    const std::string result = reliability::runInChild({.asNobody = true}, [&] { return checkSettings(dir.path(), '1'); });
    if (result.rfind("SKIP:", 0) == 0) GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace zp
