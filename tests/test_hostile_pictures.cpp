// Pictures that cannot be used load as the empty picture, and the saver runs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <sys/stat.h>

#include "program/program_events.h"
#include "tests/fixture.h"
#include "ui/image_loader.h"

namespace zp::test {
namespace {

namespace fs = std::filesystem;

// A PNG whose header claims the given size (CRC left wrong on purpose where noted).
std::string pngClaiming(uint32_t w, uint32_t h) {
    // Starts from a real 4 x 4 picture and changes only its size fields, so the signature and the
    // chunk layout stay valid and the decoder gets as far as the claimed size.
    std::string png = solidPicture(4, 4, 0x123456);
    auto put32 = [&](size_t at, uint32_t v) {
        // PNG numbers are big-endian, highest byte first: 65535 is written as 00 00 FF FF.
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    // The width follows the 8-byte signature and the header chunk's 4-byte length and 4-byte type,
    // and the height comes next. The chunk's checksum is not recomputed, so it no longer fits the
    // changed header.
    put32(16, w);
    put32(20, h);
    return png;
}

std::string bmpClaiming(int32_t w, int32_t h) {
    std::string bmp = solidPicture(4, 4, 0x123456, "BMP");
    auto put32 = [&](size_t at, int32_t v) {
        // BMP numbers are little-endian, lowest byte first. The cast to unsigned comes before the
        // shift so that negative sizes give their two's complement bytes: -5 becomes FB FF FF FF.
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    };
    // The 14-byte file header and the 4-byte length of the info header come before the width, with
    // the height right after it.
    put32(18, w);
    put32(22, h);
    return bmp;
}

TEST(HostilePictures, LoadAsTheEmptyPicture) {
    const std::string png = solidPicture(40, 30, 0x336699);
    const std::string bmp = solidPicture(40, 30, 0x336699, "BMP");
    struct Case { const char* name; std::string bytes; };
    // Sizes are tried on both sides of zero and at the ends of the 32-bit range, where multiplying
    // width by height or negating a height could overflow. The cut files have valid headers but
    // too few pixel bytes, down to a single one missing.
    const Case cases[] = {
        {"zero bytes", ""},
        {"signature only", png.substr(0, 8)},
        {"truncated header", png.substr(0, 20)},
        {"truncated pixels", png.substr(0, png.size() / 2)},
        {"text", "this is not a picture\n"},
        {"png 65535 x 65535", pngClaiming(65535, 65535)},
        {"png 2^31 x 1", pngClaiming(0x7FFFFFFF, 1)},
        {"png 0 x 0", pngClaiming(0, 0)},
        {"bmp 65535 x 65535", bmpClaiming(65535, 65535)},
        {"bmp negative", bmpClaiming(-5, 4)},
        {"bmp 2^31 x 2^31", bmpClaiming(0x7FFFFFFF, 0x7FFFFFFF)},
        {"bmp -2^31 x -2^31", bmpClaiming(INT32_MIN, INT32_MIN)},
        {"bmp missing its last rows", bmp.substr(0, bmp.size() - 40 * 4)},
        {"bmp missing one byte", bmp.substr(0, bmp.size() - 1)},
        {"gif header only", "GIF89a"},
        {"jpeg start only", std::string("\xFF\xD8\xFF", 3)},
    };
    TempDir dir;
    HeadlessPlatform platform({}, ProgramEvents());
    for (const auto& c : cases) {
        writeFile(dir / "p.dat", c.bytes);
        const Picture p = loadPicture(platform, (dir / "p.dat").string());
        // A failed load still gives a picture object, 0 x 0, and not a null one. This is asserted
        // first because the next checks dereference it.
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->width, 0) << c.name;
        EXPECT_EQ(p->height, 0) << c.name;
    }
}

TEST(HostilePictures, DecodeByContentWhateverTheName) {
    TempDir dir;
    HeadlessPlatform platform({}, ProgramEvents());
    // The .dat name says nothing of the format. The sides differ, so a swapped width and height
    // would show; colours are not compared, as JPEG need not give them back exactly.
    for (const char* format : {"PNG", "BMP", "JPEG", "GIF"}) {
        writeFile(dir / "picture.dat", solidPicture(21, 13, 0x0080FF, format));
        const Picture p = loadPicture(platform, (dir / "picture.dat").string());
        EXPECT_EQ(p->width, 21) << format;
        EXPECT_EQ(p->height, 13) << format;
    }
}

TEST(HostilePictures, NotAFileLoadsEmpty) {
    TempDir dir;
    HeadlessPlatform platform({}, ProgramEvents());
    fs::create_directory(dir / "dir.dat");
    // The link's target is never created, so the name is in the directory but opening it fails.
    fs::create_symlink(dir / "nowhere", dir / "dangling.dat");
    for (const char* name : {"dir.dat", "dangling.dat", "missing.dat"})
        EXPECT_EQ(loadPicture(platform, (dir / name).string())->width, 0) << name;
}

TEST(HostilePictures, EachPictureLeftOutIsToldOnceWithWhy) {
    const std::string kUndecodable =
        "not a picture that can be decoded (PNG, BMP, JPEG or GIF, at most 16384 pixels a side and 32 megapixels)";
    TempDir dir;
    fs::create_directory(dir / "dir.dat");
    writeFile(dir / "empty.dat", "");
    writeFile(dir / "text.dat", "this is not a picture\n");
    // 65535 is past the 16384 pixels allowed a side, so this file gets the same message as the
    // text file.
    writeFile(dir / "huge.dat", pngClaiming(65535, 65535));
    writeFile(dir / "good.dat", solidPicture(4, 4, 0x123456));
    // An empty told means that the load must print no line of its own.
    struct Case { const char* name; std::string told; };
    const Case cases[] = {
        {"missing.dat", "no such file"},
        {"dir.dat", "not a regular file"},
        {"empty.dat", "the file is empty"},
        {"text.dat", kUndecodable},
        {"huge.dat", kUndecodable},
        {"good.dat", ""},
    };
    HeadlessPlatform platform({}, ProgramEvents());
    for (const auto& c : cases) {
        const std::string path = (dir / c.name).string();
        ::testing::internal::CaptureStderr();
        loadPicture(platform, path);
        const std::string told = ::testing::internal::GetCapturedStderr();
        // Qt's own readers may add lines of theirs; ours is the one naming the file.
        std::vector<std::string> ours;
        std::istringstream lines(told);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("z_palto: ", 0) == 0) ours.push_back(line);
        if (c.told.empty()) {
            EXPECT_TRUE(ours.empty()) << told;
        } else {
            // Comparing the whole list also fails if the message comes twice.
            EXPECT_EQ(ours, std::vector<std::string>{"z_palto: picture " + path + " left out: " + c.told}) << told;
        }
    }
}

TEST(HostilePictures, TheSaverRunsWholeCyclesOnBrokenFiles) {
    TempDir dir;
    writePictureSet(dir, 60, 40, 30, 20, "2\r\n");
    writeFile(dir / "Z_Palto0.dat", "");
    writeFile(dir / "Z_Palto1.dat", pngClaiming(65535, 65535));
    // The good file has to go first, since neither a directory nor a link can be created under a
    // name already in use.
    fs::remove(dir / "Z_Palto3.dat");
    fs::create_directory(dir / "Z_Palto3.dat");
    fs::remove(dir / "Z_PaltoM.dat");
    fs::create_symlink(dir / "nowhere", dir / "Z_PaltoM.dat");
    Saver s(dir);
    // Three full cycles of 48000 ms show each broken picture more than once, so a failure that
    // needs a second pass would come out too.
    s.platform.advanceTo(3 * 48000);
    EXPECT_FALSE(s.platform.ended);
    EXPECT_EQ(s.form().PicBuf[0].Width(), 0);
    // An untouched picture keeps its cell width of 30, so the broken ones beside it cost it
    // nothing.
    EXPECT_EQ(s.form().PicBuf[2].Width(), 30);
    // With picture 1 empty the block has no size: the cells sit at the centre.
    EXPECT_FLOAT_EQ(s.form().FXImage[1].Left(), 320);
    // Whatever is drawn, the frame is whole.
    EXPECT_EQ(s.session.frame().pixels.size(), 640u * 480u);
}

}  // namespace
}  // namespace zp::test
