// Start-up: mode selection, the single-copy test, the pace from the settings file, the layout.
#include <gtest/gtest.h>

#include "tests/fixture.h"

namespace zp::test {
namespace {

// Checks the state a Saver is in once its construction has run the start-up. The arguments and the
// number of running copies decide between saver, dialog and immediate end; the settings file's
// first byte sets TickInterval, and the picture sizes set the layout. Each test prepares a
// temporary directory before building the Saver, because the files are read during construction.
// Results come from the form's fields and from what the platform recorded, such as windows,
// pointer calls and decoded pictures. The last test also advances the clock, to look at drawn
// pixels.
TEST(ModeSelection, OnlyALoneConfigureSwitchOpensTheDialog) {
    struct Case { const char* args; bool dialog; };
    // The whole argument text has to be "/c" or "-c" in either case. One more character, even a
    // leading space, starts the saver instead.
    const Case cases[] = {
        {"/c", true}, {"/C", true}, {"-c", true}, {"-C", true},
        {"", false}, {"c", false}, {"C", false}, {"/s", false}, {"/c:123", false},
        {"/c 123", false}, {" /c", false}, {"/cc", false}, {"-root", false}, {"/p 1234", false},
    };
    TempDir dir;
    writePictureSet(dir, 300, 200, 100, 80);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Saver s(dir, c.args);
        EXPECT_EQ(s.session.dialogShown(), c.dialog);
        EXPECT_EQ(s.platform.saverWindow.has_value(), !c.dialog);
        // In configure mode the pointer was never hidden; the unload still shows it once.
        EXPECT_EQ(s.platform.cursorCount, c.dialog ? 1 : -1);
        EXPECT_FALSE(s.platform.ended);
    }
}

TEST(SingleCopy, ASecondCopyEndsAtOnceWhateverItsArguments) {
    TempDir dir;
    writePictureSet(dir, 300, 200, 100, 80);
    for (const char* args : {"", "/c", "/s"}) {
        SCOPED_TRACE(args);
        Saver s(dir, args, 640, 480, /*copies=*/2);
        EXPECT_TRUE(s.platform.ended);
        EXPECT_FALSE(s.platform.saverWindow.has_value());
        EXPECT_FALSE(s.platform.dialog.has_value());
        // Counts calls rather than the net result, so a hide followed by a show would be noticed
        // too.
        EXPECT_EQ(s.platform.cursorCalls, 0);
        // An empty list means the copy test comes before any picture is loaded.
        EXPECT_TRUE(s.platform.decoded.empty());
    }
}

TEST(Pace, FromTheFirstCharacterOfTheSettingsFile) {
    struct Case { std::string content; int16_t interval; };
    // The file is not read as a number: "20000" runs at 6000 because it starts with "2". A space,
    // a byte order mark or a NUL before the digit gives the normal 10000. The literals are split
    // so that the "2" does not become part of the escape before it, and the NUL case passes its
    // length because the string would otherwise end at once.
    const Case cases[] = {
        {"2\r\n", 6000}, {"0\r\n", 20000}, {"1\r\n", 10000}, {"0", 20000}, {"20000", 6000},
        {"0xyz", 20000}, {" 2", 10000}, {"a", 10000}, {"x1", 10000}, {"9\r\n", 10000},
        {"\xEF\xBB\xBF" "2", 10000}, {"\x93\xFA", 10000}, {std::string("\0" "2", 2), 10000},
    };
    TempDir dir;
    // nullptr leaves the settings file out of the set.
    writePictureSet(dir, 300, 200, 100, 80, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        writeFile(dir / "Z_Palto.ini", c.content);
        Saver s(dir);
        EXPECT_EQ(s.form().TickInterval, c.interval);
        EXPECT_TRUE(s.session.saverShown());
    }
}

TEST(Pace, AMissingEmptyOrUnreadableFileRunsAtTheNormalPace) {
    TempDir dir;
    writePictureSet(dir, 300, 200, 100, 80, nullptr);
    {
        Saver s(dir);  // no file at all
        EXPECT_EQ(s.form().TickInterval, 10000);
        EXPECT_TRUE(s.session.saverShown());
    }
    writeFile(dir / "Z_Palto.ini", "");
    {
        Saver s(dir);
        EXPECT_EQ(s.form().TickInterval, 10000);
    }
    std::filesystem::remove(dir / "Z_Palto.ini");
    // A directory cannot be read as a file whoever runs the test, whereas removed permissions
    // would not stop root.
    std::filesystem::create_directory(dir / "Z_Palto.ini");
    {
        Saver s(dir);
        EXPECT_EQ(s.form().TickInterval, 10000);
        EXPECT_TRUE(s.session.saverShown());
    }
    // Reading never creates the file.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Z_Palto.ini"));
}

TEST(Startup, SetsItsStartValuesAndStartsTheClockAndHidesThePointer) {
    TempDir dir;
    writePictureSet(dir, 300, 200, 100, 80);
    Saver s(dir);
    EXPECT_EQ(s.form().Phase, 0);
    EXPECT_EQ(s.form().MouseArmed, 0);
    EXPECT_TRUE(s.form().Timer1.Enabled());
    // The clock starts at one second whatever the pace, which is kept apart in TickInterval.
    EXPECT_EQ(s.form().Timer1.Interval(), 1000);
    EXPECT_EQ(s.platform.cursorCount, -1);
    EXPECT_EQ(s.platform.cursorCalls, 1);
    ASSERT_TRUE(s.platform.saverWindow);
    EXPECT_EQ(s.platform.saverWindow->width, 640);
    EXPECT_EQ(s.platform.saverWindow->height, 480);
    EXPECT_TRUE(s.platform.saverWindow->stayOnTop);
    EXPECT_EQ(s.platform.saverWindow->caption, "Form1");  // the title the desktop's tools find it by
    // The form measures in twips, 15 to a pixel at 96 dpi: 640 pixels are 9600.
    EXPECT_FLOAT_EQ(s.form().Width, 640 * 15.0f);
    EXPECT_FLOAT_EQ(s.form().Height, 480 * 15.0f);
    for (const auto& c : s.form().FXImage) EXPECT_FALSE(c.Visible());
    EXPECT_FALSE(s.form().FXImage_Mask.Visible());
}

TEST(Startup, LoadsTheEightFilesInOrderIncludingTheUnshownSixth) {
    TempDir dir;
    // Each picture a different width, so the order of decoding shows.
    for (int n = 0; n <= 6; ++n) writeFile(dir / ("Z_Palto" + std::to_string(n) + ".dat"), solidPicture(10 + n, 10, 0xFFFFFF));
    writeFile(dir / "Z_PaltoM.dat", solidPicture(30, 10, 0xFFFFFF));
    Saver s(dir);
    // Widths 10 to 16 stand for files 0 to 6 and 30 for the mask, so a wrong order or a skipped
    // file changes the list.
    std::vector<std::pair<int, int>> expected;
    for (int n = 0; n <= 6; ++n) expected.emplace_back(10 + n, 10);
    expected.emplace_back(30, 10);
    EXPECT_EQ(s.platform.decoded, expected);
    EXPECT_FLOAT_EQ(s.form().PicBuf[6].Width(), 16);
}

// w0 and h0 size the centre picture, w1 and h1 each of the four cells. gl and gt are the top left
// corner of the two-by-two block of cells.
struct LayoutCase {
    const char* name;
    int screenW, screenH, w0, h0, w1, h1;
    float centreLeft, centreTop;
    int gl, gt;
};

TEST(Layout, PlacesTheCentreTheCellsAndTheMask) {
    // For "even", the centre is at (640 - 300) / 2 = 170 and the block at (640 - 2 * 300) / 2 =
    // 20. The centre keeps its half, as in 169.5, but the block is rounded: at width 641 its 20.5
    // becomes 20, where rounding up would give 21. A block wider than the screen starts at a
    // negative position, (800 - 1000) / 2 = -100.
    const LayoutCase cases[] = {
        {"even", 640, 480, 300, 200, 300, 200, 170, 140, 20, 40},
        {"odd centre ends in a half", 640, 480, 301, 201, 300, 200, 169.5f, 139.5f, 20, 40},
        {"block wider than the screen", 800, 600, 300, 200, 500, 400, 250, 200, -100, -100},
        {"exact half of the block rounds to even", 641, 481, 300, 200, 300, 200, 170.5f, 140.5f, 20, 40},
        {"empty pictures", 640, 480, 0, 0, 0, 0, 320, 240, 320, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A zero width gives an empty file, which has to count as a picture of size 0 by 0.
        auto pic = [&](int w, int h, uint32_t rgb) { return w ? solidPicture(w, h, rgb) : std::string(); };
        for (int n : {0, 5, 6}) writeFile(dir / ("Z_Palto" + std::to_string(n) + ".dat"), pic(c.w0, c.h0, 0x102030));
        for (int n = 1; n <= 4; ++n) writeFile(dir / ("Z_Palto" + std::to_string(n) + ".dat"), pic(c.w1, c.h1, 0x203040));
        writeFile(dir / "Z_PaltoM.dat", solidPicture(37, 11, 0x304050));  // its own size never matters
        Saver s(dir, "", c.screenW, c.screenH);
        const auto& f = s.form().FXImage;
        EXPECT_FLOAT_EQ(f[0].Left(), c.centreLeft);
        EXPECT_FLOAT_EQ(f[0].Top(), c.centreTop);
        // Column and row of pictures 1 to 4, row by row. In "even", picture 4 lies at 20 + 300 =
        // 320 and 40 + 200 = 240.
        const float cells[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 1; i <= 4; ++i) {
            EXPECT_FLOAT_EQ(f[i].Left(), c.gl + cells[i - 1][0] * c.w1) << "cell " << i;
            EXPECT_FLOAT_EQ(f[i].Top(), c.gt + cells[i - 1][1] * c.h1) << "cell " << i;
        }
        // The mask starts 5 pixels left of and above the block.
        EXPECT_FLOAT_EQ(s.form().FXImage_Mask.Left(), c.gl - 5);
        EXPECT_FLOAT_EQ(s.form().FXImage_Mask.Top(), c.gt - 5);
    }
}

TEST(Layout, AHalfPixelPositionDrawsAtThePixelBelow) {
    TempDir dir;
    writePictureSet(dir, 301, 201, 300, 200);
    Saver s(dir);
    s.platform.advanceTo(3000);  // the centre picture is complete
    // (640 - 301) / 2 = 169.5 is drawn from 169, so the picture's last column is 169 + 301 - 1 =
    // 469. The pixels on either side, 168 and 470, must stay black.
    EXPECT_EQ(s.form().FXImage[0].bounds(), (Rect{169, 139, 301, 201}));
    EXPECT_EQ(s.pixel(168, 200), 0x000000u);
    EXPECT_EQ(s.pixel(169, 200), pictureColour(0));
    EXPECT_EQ(s.pixel(469, 200), pictureColour(0));
    EXPECT_EQ(s.pixel(470, 200), 0x000000u);
}

}  // namespace
}  // namespace zp::test
