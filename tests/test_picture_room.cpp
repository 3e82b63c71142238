// The picture folder's parts: the shuffled order, the fitted layout, the walk, the index.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/fixture.h"
#include "ui/pictures/fitted_layout.h"
#include "ui/pictures/folder_walk.h"
#include "ui/pictures/picture_choice.h"
#include "ui/pictures/picture_index.h"
#include "ui/pictures/shuffled_order.h"

namespace zp {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

// Every round of `count` draws shows each picture once; a new round's first six are none of
// the last six shown (as many of them as the others allow in a small folder); over several
// rounds, for folders just above a cycle's six, twice it, and larger.
TEST(ShuffledOrder, EachRoundShowsEveryPictureOnceAndStartsAwayFromTheLastShown) {
    for (uint32_t count : {7u, 12u, 13u, 50u, 601u}) {
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            ShuffledOrder order(seed, 6);
            order.grow(count);
            std::vector<uint32_t> drawn;
            for (uint32_t i = 0; i < count * 4; ++i) {
                const auto item = order.draw();
                ASSERT_TRUE(item);
                drawn.push_back(*item);
            }
            for (uint32_t round = 0; round < 4; ++round) {
                const std::set<uint32_t> shown(drawn.begin() + round * count, drawn.begin() + (round + 1) * count);
                EXPECT_EQ(shown.size(), count) << "count " << count << " seed " << seed << " round " << round;
                if (round == 0) continue;
                const std::set<uint32_t> last(drawn.begin() + round * count - 6, drawn.begin() + round * count);
                for (uint32_t k = 0; k < std::min(6u, count - 6); ++k)
                    EXPECT_FALSE(last.count(drawn[round * count + k]))
                        << "count " << count << " seed " << seed << " round " << round << " starts with a recent one";
            }
        }
    }
}

// Pictures found while a round runs show within it; dropped ones never show again.
TEST(ShuffledOrder, GrowsWithinARoundAndLeavesOutDroppedPictures) {
    ShuffledOrder order(7, 6);
    order.grow(10);
    std::set<uint32_t> round;
    for (int i = 0; i < 4; ++i) round.insert(*order.draw());
    order.grow(30);
    order.drop(29);
    while (round.size() < 29) {
        const uint32_t item = *order.draw();
        ASSERT_FALSE(round.count(item)) << item << " came twice in one round";
        round.insert(item);
    }
    EXPECT_FALSE(round.count(29));
    for (int i = 0; i < 100; ++i) EXPECT_NE(*order.draw(), 29u);
    for (uint32_t item = 0; item < 30; ++item) order.drop(item);
    EXPECT_FALSE(order.draw());
    EXPECT_EQ(order.usable(), 0u);
}

// Two screens drawing from one order never hold the same picture at once, even when the
// folder holds fewer pictures than both cycles together.
TEST(ShuffledOrder, TwoHoldersNeverHoldTheSamePicture) {
    for (uint32_t count : {8u, 12u, 40u}) {
        ShuffledOrder order(3, 12);
        order.grow(count);
        std::vector<uint32_t> held[2];
        for (int cycle = 0; cycle < 30; ++cycle) {
            const int holder = cycle % 2;
            order.giveBack(holder, held[holder]);
            held[holder].clear();
            for (int slot = 0; slot < 6; ++slot)
                if (const auto item = order.draw(holder)) held[holder].push_back(*item);
            for (uint32_t item : held[holder])
                EXPECT_EQ(std::count(held[1 - holder].begin(), held[1 - holder].end(), item), 0)
                    << "count " << count << ": picture " << item << " on both screens";
            EXPECT_FALSE(held[holder].empty());
        }
    }
}

TEST(FittedLayout, TheBundledProportionsScaledByTheScreen) {
    struct Case {
        int w, h;
        SlotSize centre, cell, framing;
        int frame;
    } cases[] = {
        {800, 600, {480, 300}, {360, 270}, {730, 550}, 5},
        {640, 480, {384, 240}, {288, 216}, {584, 440}, 4},
        {1920, 1080, {864, 540}, {648, 486}, {1314, 990}, 9},
        {1080, 1920, {648, 405}, {486, 365}, {986, 744}, 7},  // portrait: the width decides
        {3840, 2160, {1728, 1080}, {1296, 972}, {2628, 1980}, 18},
    };
    for (const Case& c : cases) {
        const FittedSlots s = fittedSlots(c.w, c.h);
        EXPECT_EQ(s.centre, c.centre) << c.w << "x" << c.h;
        EXPECT_EQ(s.cell, c.cell) << c.w << "x" << c.h;
        EXPECT_EQ(s.framing, c.framing) << c.w << "x" << c.h;
        EXPECT_EQ(s.frame, c.frame) << c.w << "x" << c.h;
        EXPECT_LE(2 * s.cell.width, c.w);
        EXPECT_LE(2 * s.cell.height, c.h);
    }
}

// A picture of three upright bands, red | green | blue.
Image bands(int w, int h) {
    Image im;
    im.width = w;
    im.height = h;
    im.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.pixels[static_cast<size_t>(y) * w + x] = x < w / 3 ? 0xFFFF0000u : x < 2 * w / 3 ? 0xFF00FF00u : 0xFF0000FFu;
    return im;
}

TEST(FittedLayout, WholeIsCentredOnBlackAndFillCropsAboutTheCentre) {
    // A portrait picture shown whole in a landscape slot: black on both sides, all three bands.
    const Image whole = fitToSlot(bands(300, 600), {400, 200}, SlotFit::Whole);
    ASSERT_EQ(whole.width, 400);
    ASSERT_EQ(whole.height, 200);
    EXPECT_EQ(whole.row(100)[10], 0xFF000000u);
    EXPECT_EQ(whole.row(100)[390], 0xFF000000u);
    EXPECT_EQ(whole.row(100)[160] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(whole.row(100)[200] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(whole.row(100)[240] & 0xFFFFFF, 0x0000FFu);
    // A wide picture filling a square slot: only the middle of the middle band is left.
    const Image filled = fitToSlot(bands(1500, 300), {100, 100}, SlotFit::Fill);
    ASSERT_EQ(filled.width, 100);
    ASSERT_EQ(filled.height, 100);
    for (int x : {0, 50, 99}) EXPECT_EQ(filled.row(50)[x] & 0xFFFFFF, 0x00FF00u) << x;
    EXPECT_EQ(fitToSlot(Image{}, {100, 100}, SlotFit::Fill).width, 0);
}

std::set<std::string> walked(const fs::path& root) {
    std::set<std::string> out;
    const std::atomic<bool> stop{false};
    walkFolder(root.string(), [&](std::string_view p) { out.emplace(p); }, stop, 1000);
    return out;
}

// Subfolders searched; hidden names, link loops and second names of a file passed over.
TEST(FolderWalk, FindsEachFileOnceAndPassesOverHiddenNamesAndLoops) {
    const TempDir dir;
    fs::create_directories(dir / "a/b");
    fs::create_directories(dir / ".hidden");
    fs::create_directories(dir / "c");
    for (const char* name : {"one.jpg", "a/two.png", "a/b/three.gif", ".dot.jpg", ".hidden/four.jpg"})
        writeFile(dir / name, "x");
    fs::create_directory_symlink(dir.path(), dir / "a/b/loop");          // back to the top
    fs::create_directory_symlink(dir / "a", dir / "c/again");            // a folder met twice
    fs::create_symlink(dir / "one.jpg", dir / "c/link.jpg");              // a second name of a file
    fs::create_hard_link(dir / "a/two.png", dir / "c/hard.png");          // and another
    fs::create_symlink(dir / "missing.jpg", dir / "c/broken.jpg");        // a link to nothing
    const std::set<std::string> files = walked(dir);
    EXPECT_EQ(files.size(), 3u) << ::testing::PrintToString(files);
    EXPECT_TRUE(files.count("a/b/three.gif"));
    for (const std::string& f : files) EXPECT_EQ(f.find(".hidden"), std::string::npos) << f;
    EXPECT_TRUE(walked(dir / "missing").empty());
}

TEST(FolderWalk, AnUnreadableSubfolderIsSkipped) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    const TempDir dir;
    fs::create_directories(dir / "shut");
    writeFile(dir / "shut/a.jpg", "x");
    writeFile(dir / "b.jpg", "x");
    ::chmod((dir / "shut").c_str(), 0);
    EXPECT_EQ(walked(dir), std::set<std::string>{"b.jpg"});
    ::chmod((dir / "shut").c_str(), 0700);
}

TEST(PictureIndex, CacheTextRoundTripsAndKeepsToItsFolder) {
    PictureIndex index("/photos");
    for (const char* p : {"a.jpg", "2020/b c.png", "x/y/z.gif"}) index.add(p);
    EXPECT_EQ(index.path(1), "/photos/2020/b c.png");
    const std::string text = index.cacheText({false, true});  // b c.png has left the folder
    const auto back = PictureIndex::readCacheText(text, "/photos");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (std::vector<std::string>{"a.jpg", "x/y/z.gif"}));
    EXPECT_FALSE(PictureIndex::readCacheText(text, "/other"));
    EXPECT_FALSE(PictureIndex::readCacheText("not an index\n/photos\na.jpg\n", "/photos"));
    // Lines that would lead out of the folder, and a last line cut short, are left out.
    const std::string header = text.substr(0, text.find('\n') + 1) + "/photos\n";
    const auto kept = PictureIndex::readCacheText(
        header + "../etc/passwd\n/etc/passwd\na/../../b\nC:x\n./a\nok.jpg\nfine..name.jpg\ncut", "/photos");
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, (std::vector<std::string>{"ok.jpg", "fine..name.jpg"}));
    EXPECT_NE(PictureIndex::cacheFileName("/photos"), PictureIndex::cacheFileName("/photos2"));
}

TEST(PictureChoice, ImageDirectoryFromXScreenSaversSettings) {
    struct Case {
        const char* text;
        const char* folder;
    } cases[] = {
        {"mode:\t\trandom\nimageDirectory:\t/srv/photos\ntimeout: 0:10:00\n", "/srv/photos"},
        {"imageDirectory:  ~/Pictures  \r\n", "/home/u/Pictures"},
        {"imageDirectory:\t~\n", "/home/u"},
        {"imageDirectory:\n", ""},
        {"imageDirectory:\thttps://example.org/feed.rss\n", ""},
        {"imageURL: /x\n", ""},
        {"imageDirectory: /a\nimageDirectory: /b\n", "/b"},
    };
    for (const Case& c : cases) EXPECT_EQ(imageDirectoryOf(c.text, "/home/u"), c.folder) << c.text;
    EXPECT_EQ(pictureFolderFor("/some/folder"), "/some/folder");
}

}  // namespace
}  // namespace zp
