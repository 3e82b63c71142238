// The saver showing a folder of photographs: fitted to the layout, six new ones each cycle
// from a shuffled order, and the folder's faults.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program/program_events.h"
#include "tests/fixture.h"
#include "ui/pictures/folder_slots.h"

namespace zp {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

// Step n of the first cycle at speed 1 comes at these times (ms since start); a cycle is 68 s.
constexpr int64_t kCycle = 68000;
constexpr int64_t kStepTime[15] = {0, 1000, 11000, 13000, 15000, 17000, 27000, 29000, 39000, 41000, 51000, 53000,
                                   63000, 65000, 67000};
// The buffer each showing step puts on the screen.
constexpr int kShownBuffer[] = {0, 5, 1, 2, 3, 4};

// A colour per photograph that no bundled picture has.
uint32_t photoColour(int n) { return 0x080808u * static_cast<uint32_t>(n % 30 + 1) ^ 0x00003Fu; }

// A folder of `count` photographs of w x h in one colour each, in nested subfolders.
void writePhotos(const fs::path& dir, int count, int w = 300, int h = 200, int from = 0) {
    for (int n = from; n < from + count; ++n) {
        const fs::path sub = dir / ("year" + std::to_string(n % 3)) / ("day" + std::to_string(n % 2));
        fs::create_directories(sub);
        writeFile(sub / ("p" + std::to_string(n) + ".png"), test::solidPicture(w, h, photoColour(n)));
    }
}

struct FolderSaver {
    FolderSaver(const TempDir& program, std::string folder, int width = 640, int height = 480)
        : platform(options(program, std::move(folder), width, height), ProgramEvents()), session(platform.start()) {
        platform.waitForPictures();
    }
    static HeadlessPlatform::Options options(const TempDir& program, std::string folder, int width, int height) {
        HeadlessPlatform::Options o;
        o.programDirectory = program.str();
        o.screenWidth = width;
        o.screenHeight = height;
        o.picturesForThisRun = std::move(folder);
        return o;
    }
    Form1& form() { return form1(session); }
    // The colour in the middle of a buffer's picture (0xRRGGBB; 0 for an empty one).
    uint32_t middleOf(int buffer) {
        const Picture p = form().PicBuf[buffer].Picture();
        return p->width ? p->row(p->height / 2)[p->width / 2] & 0xFFFFFF : 0;
    }
    // Runs one cycle (from just before its step 1), the next one ready before its step 14:
    // the colours its six showings put on the screen, in order.
    std::vector<uint32_t> cycle(int index) {
        std::vector<uint32_t> shown;
        const int64_t base = index * kCycle;
        const int steps[] = {1, 3, 5, 7, 9, 11};
        for (int s = 0; s < 6; ++s) {
            platform.advanceTo(base + kStepTime[steps[s]] + 1);
            const Picture p = form().FXImage[s == 0 || s == 1 ? 0 : s - 1].Picture();
            shown.push_back(p && p->width ? p->row(p->height / 2)[p->width / 2] & 0xFFFFFF : 0);
        }
        platform.waitForPictures();
        platform.advanceTo(base + kStepTime[14] + 1);
        return shown;
    }
    HeadlessPlatform platform;
    Session& session;
};

class PictureFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writePictureSet(program, 480, 300, 360, 270);
        ::setenv("XDG_CACHE_HOME", cache.str().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }
    TempDir program, photos, cache;
};

// Fitted to a 640 x 480 screen (scale 0.8): the slots, the frame and the layout they give.
TEST_F(PictureFolderTest, PhotographsFillTheFittedLayout) {
    writePhotos(photos, 8);
    FolderSaver saver(program, photos.str());
    Form1& f = saver.form();
    for (int n : {0, 5}) {
        EXPECT_EQ(f.PicBuf[n].Width(), 384) << n;
        EXPECT_EQ(f.PicBuf[n].Height(), 240) << n;
    }
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(f.PicBuf[n].Width(), 288) << n;
        EXPECT_EQ(f.PicBuf[n].Height(), 216) << n;
    }
    EXPECT_EQ(f.PicBuf_Mask.Width(), 584);
    EXPECT_EQ(f.PicBuf_Mask.Height(), 440);
    EXPECT_EQ(f.FXImage[0].Left(), 128);
    EXPECT_EQ(f.FXImage[0].Top(), 120);
    EXPECT_EQ(f.FXImage[1].Left(), 32);
    EXPECT_EQ(f.FXImage[4].Top(), 24 + 216);
    EXPECT_EQ(f.FXImage_Mask.Left(), 28);
    EXPECT_EQ(f.FXImage_Mask.Top(), 20);
    // The centre shows a 3:2 photograph whole: 360 x 240 of it, 12 black columns each side.
    const Picture centre = f.PicBuf[0].Picture();
    EXPECT_EQ(centre->row(120)[5] & 0xFFFFFF, 0u);
    EXPECT_EQ(centre->row(120)[378] & 0xFFFFFF, 0u);
    EXPECT_NE(centre->row(120)[14] & 0xFFFFFF, 0u);
    // A cell is filled edge to edge.
    const Picture cell = f.PicBuf[1].Picture();
    EXPECT_NE(cell->row(0)[0] & 0xFFFFFF, 0u);
    EXPECT_NE(cell->row(215)[287] & 0xFFFFFF, 0u);
    std::set<uint32_t> colours;
    for (int n = 0; n <= 5; ++n) colours.insert(saver.middleOf(n));
    EXPECT_EQ(colours.size(), 6u) << "six different photographs";
}

// No photograph shows twice until every one has shown, across cycles; none shows empty.
TEST_F(PictureFolderTest, CyclesShowSixNewPhotographsUntilAllHaveShown) {
    constexpr int kPhotos = 14;
    writePhotos(photos, kPhotos);
    FolderSaver saver(program, photos.str());
    std::vector<uint32_t> shown;
    for (int c = 0; c < 4; ++c)
        for (uint32_t colour : saver.cycle(c)) shown.push_back(colour);
    for (uint32_t colour : shown) EXPECT_NE(colour, 0u) << "a showing without a picture";
    const std::set<uint32_t> firstRound(shown.begin(), shown.begin() + kPhotos);
    EXPECT_EQ(firstRound.size(), static_cast<size_t>(kPhotos));
    const std::set<uint32_t> secondRound(shown.begin() + kPhotos, shown.begin() + 2 * 12);
    EXPECT_EQ(secondRound.size(), static_cast<size_t>(2 * 12 - kPhotos));
    for (uint32_t colour : shown) {
        bool known = false;
        for (int n = 0; n < kPhotos; ++n) known |= colour == photoColour(n);  // distinct for n < 30
        EXPECT_TRUE(known) << std::hex << colour;
    }
}

// Files that are not pictures, are cut short or are damaged are passed over for the next.
TEST_F(PictureFolderTest, BrokenFilesAreSkippedForTheNextPicture) {
    writePhotos(photos, 3);
    const std::string png = test::solidPicture(300, 200, 0xFF0000);
    writeFile(photos / "cut.png", png.substr(0, png.size() / 2));
    writeFile(photos / "notes.txt", "not a picture\n");
    writeFile(photos / "empty.jpg", "");
    std::string damaged = png;
    for (size_t i = 60; i < damaged.size(); i += 7) damaged[i] = static_cast<char>(~damaged[i]);
    writeFile(photos / "damaged.png", damaged);
    FolderSaver saver(program, photos.str());
    for (int c = 0; c < 3; ++c)
        for (uint32_t colour : saver.cycle(c)) {
            EXPECT_NE(colour, 0u);
            EXPECT_NE(colour, 0xFF0000u);
        }
}

// A folder that cannot give a picture: the bundled ones, fitted, and one line on stderr.
TEST_F(PictureFolderTest, AFolderWithoutPicturesGivesTheBundledOnesAndOneLine) {
    fs::create_directories(photos / "empty");
    fs::create_directories(photos / "texts");
    writeFile(photos / "texts/a.txt", "words");
    writeFile(photos / "texts/.hidden.png", test::solidPicture(30, 20, 0x123456));
    const std::string cases[] = {(photos / "missing").string(), (photos / "empty").string(), (photos / "texts").string(),
                                 (photos / "texts/a.txt").string()};
    for (const std::string& folder : cases) {
        ::testing::internal::CaptureStderr();
        std::vector<uint32_t> shown;
        {
            FolderSaver saver(program, folder);
            for (int n = 0; n <= 5; ++n) EXPECT_EQ(saver.middleOf(n), test::pictureColour(n)) << folder << " " << n;
            EXPECT_EQ(saver.form().PicBuf[0].Width(), 384) << folder;
            shown = saver.cycle(0);
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << folder << ":\n" << err;
        EXPECT_NE(err.find(folder), std::string::npos) << err;
        for (int s = 0; s < 6; ++s) EXPECT_EQ(shown[s], test::pictureColour(kShownBuffer[s])) << folder;
    }
}

// The folder pulled away while the saver runs: it goes on with the photographs it holds.
TEST_F(PictureFolderTest, AFolderThatGoesAwayLeavesTheSaverOnWhatItHolds) {
    writePhotos(photos, 20);
    FolderSaver saver(program, photos.str());
    saver.cycle(0);
    fs::remove_all(photos.path());
    for (int c = 1; c < 4; ++c)
        for (uint32_t colour : saver.cycle(c)) {
            EXPECT_NE(colour, 0u) << "cycle " << c;
            bool bundled = false;
            for (int n = 0; n < 8; ++n) bundled |= colour == test::pictureColour(n);
            EXPECT_FALSE(bundled) << "cycle " << c;
        }
    fs::create_directories(photos.path());  // for the TempDir to remove
}

// The index of the folder's paths: cached privately, read at the next start, brought up to
// date by the walk that follows.
TEST_F(PictureFolderTest, TheIndexIsCachedPrivatelyAndKeptUpToDate) {
    writePhotos(photos, 5);
    auto cacheText = [&](size_t lines) {
        for (int i = 0; i < 500; ++i) {
            if (fs::exists(cache / "z_palto"))
                for (const auto& e : fs::directory_iterator(cache / "z_palto")) {
                    const std::string text = test::readFile(e.path());
                    if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) == lines + 2) return text;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::string();
    };
    {
        FolderSaver saver(program, photos.str());
        const std::string text = cacheText(5);
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.find(photos.str() + "\n"), std::string::npos);
        EXPECT_NE(text.find("year1/day1/p1.png\n"), std::string::npos);
        for (const auto& e : fs::directory_iterator(cache / "z_palto")) {
            struct stat st;
            ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << e.path();
        }
    }
    fs::remove(photos / "year1/day1/p1.png");
    writePhotos(photos, 2, 300, 200, 5);
    {
        FolderSaver saver(program, photos.str());
        const std::string text = cacheText(6);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find("p1.png"), std::string::npos);
        EXPECT_NE(text.find("p6.png"), std::string::npos);
    }
}

// The command line's folder outranks the settings file's; Cells=whole shows cells whole.
TEST_F(PictureFolderTest, ThisRunsFolderAndTheCellsSetting) {
    writePhotos(photos, 6, 200, 300);  // portrait
    writeFile(program / "Z_Palto.ini", "1\r\nPictures=/nowhere/at/all\r\nCells=whole\r\n");
    FolderSaver saver(program, photos.str());
    std::set<uint32_t> colours;
    for (int n = 0; n <= 5; ++n) colours.insert(saver.middleOf(n));
    for (int n = 0; n < 6; ++n) EXPECT_TRUE(colours.count(photoColour(n))) << n;
    const Picture cell = saver.form().PicBuf[1].Picture();
    ASSERT_EQ(cell->width, 288);
    EXPECT_EQ(cell->row(108)[10] & 0xFFFFFF, 0u) << "a portrait cell shown whole has black beside it";
}

// Two screens, one folder: each cycle its own photographs, never one on both screens at once
// (each screen holds this cycle's six and the next's: a folder of 24 or more gives every
// slot its own).
TEST_F(PictureFolderTest, TwoScreensNeverShowTheSamePhotographAtOnce) {
    writePhotos(photos, 26);
    HeadlessPlatform::Options o = FolderSaver::options(program, photos.str(), 800, 600);
    o.otherScreens = {{1, 1024, 768, 15}};
    o.screensForThisRun = "each";
    HeadlessPlatform platform(o, ProgramEvents());
    Session& s = platform.start();
    platform.waitForPictures();
    ASSERT_EQ(s.cycleScreens(), (std::vector<int>{0, 1}));
    auto held = [&](int screen) {
        std::set<uint32_t> colours;
        Form1& f = form1(*s.programOn(screen));
        for (int n = 0; n <= 5; ++n) {
            const Picture p = f.PicBuf[n].Picture();
            if (p->width) colours.insert(p->row(p->height / 2)[p->width / 2] & 0xFFFFFF);
        }
        return colours;
    };
    for (int64_t t = 1000; t < 3 * kCycle; t += 2000) {
        platform.advanceTo(t);
        platform.waitForPictures();
        const std::set<uint32_t> a = held(0), b = held(1);
        EXPECT_EQ(a.size(), 6u) << t;
        EXPECT_EQ(b.size(), 6u) << t;
        for (uint32_t colour : a) EXPECT_FALSE(b.count(colour)) << "at " << t << " ms both screens hold " << std::hex << colour;
    }
    EXPECT_EQ(form1(*s.programOn(1)).PicBuf[0].Width(), 614) << "the second screen's own fitted slots (1024 x 768)";
}

// "xscreensaver" names the folder of XScreenSaver's settings; without one, the bundled set
// as drawn, and one line saying so.
TEST_F(PictureFolderTest, XScreenSaversImageFolder) {
    writePhotos(photos, 6);
    const TempDir home;
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.str().c_str(), 1);
    writeFile(home / ".xscreensaver", "mode:\t\trandom\nimageDirectory:\t" + photos.str() + "\n");
    {
        FolderSaver saver(program, "xscreensaver");
        EXPECT_EQ(saver.form().PictureFolder, photos.str());
        for (int n = 0; n <= 5; ++n) EXPECT_NE(saver.middleOf(n), test::pictureColour(n)) << n;
    }
    writeFile(home / ".xscreensaver", "mode:\t\trandom\n");
    writeFile(program / "Z_Palto.ini", "1\r\nPictures=xscreensaver\r\n");
    ::testing::internal::CaptureStderr();
    {
        FolderSaver saver(program, "");
        EXPECT_EQ(saver.form().PictureFolder, "");
        EXPECT_EQ(saver.form().PicBuf[0].Width(), 480) << "the bundled set as drawn";
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("imageDirectory"), std::string::npos) << err;
    ::setenv("HOME", savedHome.c_str(), 1);
}

// The slots' side alone, with a slow decoder: a next cycle that is late takes the slots once
// it is ready, and the cycle after is asked for only once the pictures shown before are let
// go of, so no more than two cycles' pictures are held.
TEST_F(PictureFolderTest, SlotsHoldThisCycleAndTheNextOnly) {
    writePhotos(photos, 30);
    std::atomic<int> decodes{0};
    HeadlessPlatform headless(HeadlessPlatform::Options{}, ProgramEvents());  // for its decoder
    PictureFolder::Options options;
    options.root = photos.str();
    options.decoder = [&decodes, decode = headless.pictureDecoder()](PictureFile& file, PictureSink& sink) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++decodes;
        return decode(file, sink);
    };
    options.seed = 5;
    auto folder = std::make_shared<PictureFolder>(options);
    folder->start();
    ImageStore store;
    const std::vector<PictureSlot> slots(6, PictureSlot{{40, 30}, SlotFit::Fill, ""});
    FolderSlots cycle(store, folder, slots, [](int16_t, const PictureSlot&) { FAIL() << "no fallback wanted"; });
    // Until `decoded` pictures have been decoded and the folder is idle (it may be idle for
    // a moment between one cycle and the next), and a little longer, so that a decode that
    // should not come has its chance to.
    auto settle = [&](int decoded) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto poll = [&] {
            cycle.arrived();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        while ((decodes.load() < decoded || folder->busy()) && std::chrono::steady_clock::now() < deadline) poll();
        for (int i = 0; i < 50; ++i) poll();
        cycle.arrived();
    };
    auto pictures = [&] {
        std::vector<Picture> out;
        for (int16_t h : cycle.handles()) out.push_back(store.get(h));
        return out;
    };
    settle(12);
    std::vector<Picture> first = pictures();  // held here, as controls would show them
    for (const Picture& p : first) ASSERT_EQ(p->width, 40);
    EXPECT_EQ(decodes.load(), 12) << "the first cycle and the next";

    // Moving on: the second cycle goes in; the third waits while the first is still held.
    cycle.next();
    const std::vector<Picture> second = pictures();
    for (size_t i = 0; i < 6; ++i) EXPECT_NE(second[i], first[i]);
    settle(12);
    cycle.poll();
    settle(12);
    EXPECT_EQ(decodes.load(), 12) << "the third cycle was asked for while the first was still shown";

    // Let go of the first: the third is prepared. Then a next() before it is ready waits for it.
    first.clear();
    cycle.poll();
    cycle.next();
    EXPECT_EQ(pictures(), second) << "nothing ready yet: the slots keep what they have";
    settle(18);
    const std::vector<Picture> third = pictures();
    for (size_t i = 0; i < 6; ++i) EXPECT_NE(third[i], second[i]) << "the late cycle took the slots once ready";
    EXPECT_EQ(decodes.load(), 18);
}

// Fit=screen without a folder: the bundled set in the fitted layout.
TEST_F(PictureFolderTest, TheBundledSetFittedToTheScreen) {
    writeFile(program / "Z_Palto.ini", "2\r\nFit=screen\r\n");
    FolderSaver saver(program, "", 1600, 1200);
    Form1& f = saver.form();
    EXPECT_EQ(f.PicBuf[0].Width(), 960);
    EXPECT_EQ(f.PicBuf[1].Height(), 540);
    EXPECT_EQ(f.PicBuf_Mask.Width(), 1460);
    EXPECT_EQ(f.FXImage_Mask.Left(), (1600 - 1440) / 2 - 10);
    for (int n = 0; n <= 5; ++n) EXPECT_EQ(saver.middleOf(n), test::pictureColour(n)) << n;
}

}  // namespace
}  // namespace zp
