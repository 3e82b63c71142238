// Pictures a program carries inside itself stand in for files that are not there.
#include <gtest/gtest.h>

#include "program/program_events.h"
#include "tests/fixture.h"
#include "ui/image_loader.h"

namespace zp::test {
namespace {

struct CarriedPictures : ::testing::Test {
    TempDir dir;
    const std::string carried = solidPicture(12, 8, 0x204060);
    // The carried set is registered through a free function, outside the fixture, so it is emptied
    // here while the bytes its span points to still exist; the next test then starts with none.
    void TearDown() override { carryPictureFiles({}); }
    void carry(const std::string& path) {
        carryPictureFiles({{path, std::span(reinterpret_cast<const uint8_t*>(carried.data()), carried.size())}});
    }
};

TEST_F(CarriedPictures, StandInOnlyForTheirOwnMissingPath) {
    HeadlessPlatform platform({}, ProgramEvents());
    const std::string path = (dir / "Z_Palto0.dat").string();
    carry(path);
    struct Case { const char* what; std::string path; std::optional<std::string> onDisk; int width; };
    const Case cases[] = {
        {"missing: the carried bytes", path, std::nullopt, 12},
        {"a file there wins", path, solidPicture(30, 20, 0x112233), 30},
        {"a broken file there stays broken", path, std::string("not a picture"), 0},
        {"another path gets nothing", (dir / "Z_Palto1.dat").string(), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first three cases share one path, so each starts with no file there; removing a
        // missing file is not an error.
        std::filesystem::remove(c.path);
        if (c.onDisk) writeFile(c.path, *c.onDisk);
        const Picture p = loadPicture(platform, c.path);
        // A failed load still yields a picture object, with width 0, so the width tells the cases
        // apart: 12 carried, 30 from disk, 0 for nothing usable.
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, c.width);
        if (c.width == 12) {
            // The solid colour 0x204060 with the opaque alpha byte 0xFF on top.
            EXPECT_EQ(p->pixels[0], 0xFF204060u);
        }
    }
}

TEST_F(CarriedPictures, NothingCarriedOnceCleared) {
    HeadlessPlatform platform({}, ProgramEvents());
    const std::string path = (dir / "Z_PaltoM.dat").string();
    carry(path);
    carryPictureFiles({});
    EXPECT_EQ(loadPicture(platform, path)->width, 0);
}

}  // namespace
}  // namespace zp::test
