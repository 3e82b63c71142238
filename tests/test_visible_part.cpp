// Only what can be seen is kept: pictures larger than the screen keep the part their
// control can show, picture 6 its size alone, the maps only that part, and every frame is
// the one the whole pictures make.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "program/program_events.h"
#include "tests/fixture.h"
#include "ui/effects.h"
#include "ui/image_loader.h"

namespace zp::test {
namespace {

// The saver window as designed, but with no buffer's use named: every picture kept whole.
const WindowDescription& wholePicturesWindow() {
    static const WindowDescription d = [] {
        WindowDescription w = Form1_Description();
        for (auto& c : w.controls) {
            c.shownBy.clear();
            c.sizeOnly = false;
        }
        return w;
    }();
    return d;
}

const EventTable& wholePicturesProgram() {
    static const EventTable t = [] {
        EventTable e = ProgramEvents();
        e.DescribeSaverWindow = wholePicturesWindow;
        return e;
    }();
    return t;
}

HeadlessPlatform::Options on(const TempDir& dir, int width, int height, bool background) {
    HeadlessPlatform::Options o;
    o.programDirectory = dir.str();
    o.argumentText = "/s";
    o.screenWidth = width;
    o.screenHeight = height;
    o.frameInterval = 16;
    o.loadInBackground = background;
    return o;
}

// Where a control shows a picture of its size on a screen of this size, in the picture's pixels.
Rect visibleOf(const FXImageControl& c, const Image& p, int screenW, int screenH) {
    const int left = static_cast<int>(std::floor(c.Left())), top = static_cast<int>(std::floor(c.Top()));
    const Rect on = intersect({left, top, p.width, p.height}, {0, 0, screenW, screenH});
    return on.empty() ? Rect{} : Rect{on.x - left, on.y - top, on.w, on.h};
}

// Runs both sessions to each instant from `from` to `to` and compares their frames there.
void expectSameFrames(HeadlessPlatform& a, Session& sa, HeadlessPlatform& b, Session& sb, int64_t from, int64_t to,
                      int64_t step) {
    for (int64_t t = from; t <= to; t += step) {
        a.advanceTo(t);
        b.advanceTo(t);
        ASSERT_TRUE(sa.frame().pixels == sb.frame().pixels) << "frames differ at " << t << " ms";
    }
}

// A PNG of w x h pixels in the given layout (libpng's colour type and depth), every byte
// noise, alpha included where there is one.
fixtures::Bytes pngOf(int w, int h, int colour, int depth, bool interlaced) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    fixtures::Bytes out;
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* o = static_cast<fixtures::Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, depth, colour, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = png_get_rowbytes(png, info);
    std::vector<uint8_t> pixels(stride * h);
    uint32_t noise = 12345;  // hardly compressible, so that the rows lie spread over the file
    for (auto& b : pixels) b = static_cast<uint8_t>((noise = noise * 1103515245u + 12345u) >> 23);
    std::vector<png_bytep> rows;
    for (int y = 0; y < h; ++y) rows.push_back(pixels.data() + y * stride);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A JPEG whose EXIF block asks for it to be turned a quarter (orientation 6).
fixtures::Bytes turnedJpeg(int w, int h) {
    fixtures::Bytes jpeg = fixtures::tinyPicture(fixtures::Format::Jpeg, w, h, 3);
    const fixtures::Bytes exif = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0,
                                  1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    return jpeg;
}

fixtures::Bytes cutShort(fixtures::Bytes b) {
    b.resize(b.size() * 3 / 5);
    return b;
}

// Decoding only the part of a picture that is kept gives exactly that part of the whole
// picture, for every format and layout: written row by row where the decoder can, cut from
// the whole where it cannot (interlaced rows, a turned JPEG, BMP and GIF). A file damaged in
// the middle gives what it gives whole, whether the damage lies within the part or not.
TEST(VisiblePart, DecodingOnlyThePartGivesThatPartOfTheWholePicture) {
    constexpr int w = 301, h = 203;  // large enough that a file cut short fails well past its first rows
    struct File { const char* name; fixtures::Bytes bytes; bool inPart; };
    const File files[] = {
        {"png rgb", pngOf(w, h, PNG_COLOR_TYPE_RGB, 8, false), true},
        {"png rgba", pngOf(w, h, PNG_COLOR_TYPE_RGBA, 8, false), true},
        {"png grey", pngOf(w, h, PNG_COLOR_TYPE_GRAY, 8, false), true},
        {"png grey alpha", pngOf(w, h, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false), true},
        {"png 16-bit rgb", pngOf(w, h, PNG_COLOR_TYPE_RGB, 16, false), true},
        {"png 16-bit rgba", pngOf(w, h, PNG_COLOR_TYPE_RGBA, 16, false), true},
        {"png interlaced", pngOf(w, h, PNG_COLOR_TYPE_RGBA, 8, true), false},
        {"png 16-bit interlaced", pngOf(w, h, PNG_COLOR_TYPE_RGB, 16, true), false},
        {"png cut short", cutShort(pngOf(w, h, PNG_COLOR_TYPE_RGB, 8, false)), true},
        {"jpeg", fixtures::tinyPicture(fixtures::Format::Jpeg, w, h, 2), true},
        {"jpeg cut short", cutShort(fixtures::tinyPicture(fixtures::Format::Jpeg, w, h, 2)), true},
        {"jpeg turned", turnedJpeg(w, h), false},
        {"bmp", fixtures::tinyPicture(fixtures::Format::Bmp, w, h, 4), false},
        {"gif", fixtures::tinyPicture(fixtures::Format::Gif, w, h, 5), false},
    };
    const Rect parts[] = {{0, 0, 999, 999}, {25, 15, 100, 55}, {200, 100, 101, 103}, {0, 150, 301, 1},
                          {0, 0, 301, 4}, {}, {-45, 180, 150, 150}};
    TempDir dir;
    HeadlessPlatform platform(on(dir, 640, 480, true), ProgramEvents());
    const PictureDecoder decoder = platform.pictureDecoder();
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = (dir / "picture").string();
        fixtures::writeFile(path, f.bytes);
        PictureBudget budget;
        const Picture whole = loadPicture(decoder, path, budget);
        for (const Rect& part : parts) {
            SCOPED_TRACE(testing::Message() << "part " << part.x << "," << part.y << " " << part.w << "x" << part.h);
            const Picture got = loadPicture(decoder, path, budget, {}, part);
            ASSERT_EQ(got->width, whole->width);
            ASSERT_EQ(got->height, whole->height);
            if (whole->width == 0) continue;  // damaged past reading, in part as whole
            EXPECT_EQ(platform.decodedInPart.back(), f.inPart);
            EXPECT_EQ(got->partial, f.inPart);
            const Image want = keptPartOf(*whole, part);
            const Image kept = got->partial ? *got : keptPartOf(*got, part);
            EXPECT_EQ(kept.keptPart(), want.keptPart());
            EXPECT_TRUE(kept.pixels == want.pixels);
        }
    }
}

// The loader gives the sizes of all the pictures that may keep a part before it decodes
// any, then decodes each as it is told: into its part, or whole.
TEST(VisiblePart, TheLoaderGivesEverySizeFirstThenDecodesWhatItIsTold) {
    TempDir dir;
    fixtures::writeFile((dir / "a.png").string(), pngOf(120, 80, PNG_COLOR_TYPE_RGB, 8, false));
    fixtures::writeFile((dir / "b.jpg").string(), fixtures::tinyPicture(fixtures::Format::Jpeg, 90, 70, 1));
    HeadlessPlatform platform(on(dir, 640, 480, true), ProgramEvents());
    std::atomic<int> arrivals{0};
    PictureLoader loader(platform.pictureDecoder(), [&] { ++arrivals; });
    loader.hold();
    loader.loadPart(1, (dir / "a.png").string());
    loader.loadPart(2, (dir / "b.jpg").string());
    loader.release();
    auto waitFor = [&](auto done) {
        for (int i = 0; i < 20000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(done());
    };
    ASSERT_NO_FATAL_FAILURE(waitFor([&] { return arrivals.load() > 0; }));
    const auto sizes = loader.takeSizes();
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].handle, 1);
    EXPECT_EQ(std::pair(sizes[0].width, sizes[0].height), std::pair(120, 80));
    EXPECT_EQ(std::pair(sizes[1].width, sizes[1].height), std::pair(90, 70));
    EXPECT_TRUE(loader.take().empty()) << "a picture was decoded before it was told its part";
    EXPECT_TRUE(platform.decoded.empty());
    loader.keepPart(1, Rect{10, 20, 30, 40});
    loader.keepPart(2, std::nullopt);
    std::vector<std::pair<int16_t, Picture>> got;
    ASSERT_NO_FATAL_FAILURE(waitFor([&] {
        for (auto& p : loader.take()) got.push_back(std::move(p));
        return got.size() == 2;
    }));
    EXPECT_EQ(got[0].second->keptPart(), (Rect{10, 20, 30, 40}));
    EXPECT_EQ(got[0].second->pixels.size(), 30u * 40u);
    EXPECT_FALSE(got[1].second->partial);
    EXPECT_EQ(got[1].second->pixels.size(), 90u * 70u);
    EXPECT_EQ(platform.decodedInPart, (std::vector<bool>{true, false}));
}

TEST(VisiblePart, PicturesLargerThanTheScreenKeepWhatTheirControlsShowAndFramesStayTheSame) {
    TempDir dir;
    // Centre 900 x 700 and a block of 2 x 500 x 400: much of each lies beyond a small screen.
    writePictureSet(dir, 900, 700, 500, 400, "2\r\n", fixtures::Fill::EveryFormat);
    struct Case { int width, height; bool background; };
    const Case cases[] = {{640, 480, false}, {333, 251, true}, {1024, 768, false}, {1920, 1080, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.background ? ", loaded in the background" : ""));
        HeadlessPlatform kept(on(dir, c.width, c.height, c.background), ProgramEvents());
        HeadlessPlatform whole(on(dir, c.width, c.height, c.background), wholePicturesProgram());
        Session& s = kept.start();
        Session& want = whole.start();
        kept.waitForPictures();
        whole.waitForPictures();
        kept.advanceTo(500);
        whole.advanceTo(500);
        Form1& f = form1(s);
        const Form1& w = form1(want);
        for (int n = 0; n <= 6; ++n) {
            SCOPED_TRACE(testing::Message() << "picture " << n);
            const Picture& p = f.PicBuf[n].Picture();
            ASSERT_EQ(p->width, w.PicBuf[n].Picture()->width);
            ASSERT_EQ(p->height, w.PicBuf[n].Picture()->height);
            const Rect shown = n == 6 ? Rect{} : visibleOf(f.FXImage[n == 5 ? 0 : n], *p, c.width, c.height);
            EXPECT_EQ(p->keptPart(), shown);
            EXPECT_EQ(p->pixels.size(), static_cast<size_t>(std::max(0, shown.w)) * std::max(0, shown.h));
        }
        const Picture& mask = f.PicBuf_Mask.Picture();
        EXPECT_EQ(mask->pixels.size(), [&] {
            const Rect r = visibleOf(f.FXImage_Mask, *mask, c.width, c.height);
            return static_cast<size_t>(r.w) * r.h;
        }());
        // Loaded in the background, the PNG and JPEG pictures (0, 2, 4 and the mask) are
        // decoded into their parts; the BMP and GIF ones whole, then cut.
        EXPECT_EQ(std::count(kept.decodedInPart.begin(), kept.decodedInPart.end(), true), c.background ? 4 : 0);
        EXPECT_EQ(std::count(whole.decodedInPart.begin(), whole.decodedInPart.end(), true), 0);
        // Every frame of a whole cycle and into the next, mid-transition ones included.
        ASSERT_NO_FATAL_FAILURE(expectSameFrames(kept, s, whole, want, 500, 52000, 37));
    }
}

TEST(VisiblePart, AScreenThatGrowsReadsThePicturesAgainForWhatItNowShows) {
    TempDir dir;
    writePictureSet(dir, 900, 700, 500, 400, "2\r\n", fixtures::Fill::EveryFormat);
    struct Case {
        int64_t at;  // when the screen grows: nothing shown, two cells shown, cell 1 mid-transition
        bool background;
    };
    const Case cases[] = {{12000, false}, {12000, true}, {22500, false}, {22500, true}, {13500, true}, {2500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at << (c.background ? " ms, loaded in the background" : " ms"));
        HeadlessPlatform kept(on(dir, 320, 240, c.background), ProgramEvents());
        HeadlessPlatform fresh(on(dir, 1280, 1024, c.background), wholePicturesProgram());
        Session& s = kept.start();
        Session& want = fresh.start();
        kept.waitForPictures();
        fresh.waitForPictures();
        kept.advanceTo(c.at);
        fresh.advanceTo(c.at);
        const size_t before = form1(s).PicBuf[1].Picture()->pixels.size();
        kept.resizeScreen(1280, 1024);
        kept.waitForPictures();
        EXPECT_GT(form1(s).PicBuf[1].Picture()->pixels.size(), before) << "the cell was not read again";
        ASSERT_NO_FATAL_FAILURE(expectSameFrames(kept, s, fresh, want, c.at, 52000, 250));
    }
}

// A screen that grows and shrinks again and again: each picture read again for a new layout
// replaces one the budget already counts, so a budget with room for the set once holds.
TEST(VisiblePart, PicturesReadAgainTakeNothingMoreFromTheBudget) {
    TempDir dir;
    writePictureSet(dir, 900, 700, 500, 400, "2\r\n", fixtures::Fill::EveryFormat);
    // Pictures 0, 5, 6: 900 x 700; 1 to 4: 500 x 400; the mask 1010 x 810; and a little more.
    const int64_t set = (3 * 900 * 700 + 4 * 500 * 400 + 1010 * 810) * 4;
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "loaded in the background" : "loaded at once");
        HeadlessPlatform::Options o = on(dir, 320, 240, background);
        o.budget = std::make_shared<PictureBudget>(set + set / 4);
        HeadlessPlatform kept(o, ProgramEvents());
        HeadlessPlatform fresh(on(dir, 1280, 1024, background), wholePicturesProgram());
        Session& s = kept.start();
        Session& want = fresh.start();
        kept.waitForPictures();
        fresh.waitForPictures();
        for (int round = 0; round < 6; ++round) {
            kept.resizeScreen(1280, 1024);
            kept.waitForPictures();
            kept.resizeScreen(320, 240);
            kept.waitForPictures();
        }
        kept.resizeScreen(1280, 1024);
        kept.waitForPictures();
        for (int n = 0; n <= 5; ++n) EXPECT_FALSE(form1(s).PicBuf[n].Picture()->pixels.empty()) << "picture " << n << " refused";
        ASSERT_NO_FATAL_FAILURE(expectSameFrames(kept, s, fresh, want, 500, 52000, 500));
    }
}

// The ranks of a map over a part are those of the whole map there, and its blocks' lowest
// and highest are those of the part's pixels in each block.
// A picture that comes after its step's tick starts its transition with its map already
// made: the step that finds it still to come has its map built from the header's size and
// the part told, while it decodes.
TEST(VisiblePart, APictureStillToComeAtItsStepHasItsMapBuiltWhileItDecodes) {
    TempDir dir;
    writePictureSet(dir, 900, 700, 500, 400, "2\r\n", fixtures::Fill::EveryFormat);
    std::mutex m;
    std::condition_variable cv;
    bool holding = false, released = false;
    HeadlessPlatform::Options o = on(dir, 640, 480, true);
    o.beforeDecode = [&](size_t n) {
        if (n != 0) return;
        std::unique_lock<std::mutex> lock(m);
        holding = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
    };
    HeadlessPlatform platform(o, ProgramEvents());
    Session& s = platform.start();
    {
        // The first decode begins once every part is told; until then the sizes come in.
        std::unique_lock<std::mutex> lock(m);
        for (int i = 0; i < 20000 && !holding; ++i) {
            lock.unlock();
            platform.advanceBy(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lock.lock();
        }
        ASSERT_TRUE(holding);
    }
    const size_t before = s.reveals().ahead();
    platform.advanceTo(1100);  // step 1: the centre is given picture 0, still to come
    EXPECT_EQ(form1(s).PicBuf[0].Picture()->pixels.size(), 0u);
    EXPECT_GT(s.reveals().ahead(), before) << "no map built for the picture the step awaits";
    {
        const std::lock_guard<std::mutex> lock(m);
        released = true;
    }
    cv.notify_all();
    platform.waitForPictures();
}

TEST(VisiblePart, AMapOverAPartHoldsTheWholeMapsRanksThere) {
    struct Case { int effect, w, h; Rect part; };
    const Case cases[] = {
        {39, 900, 700, {0, 0, 900, 700}},      // all of it
        {39, 900, 700, {130, 70, 640, 480}},   // the middle, off the block grid
        {39, 901, 703, {0, 0, 63, 15}},        // less than a block
        {35, 500, 400, {180, 120, 320, 280}},  // a cell's bottom-right, to its edges
        {35, 500, 400, {0, 395, 500, 5}},      // a strip at the bottom
        {35, 811, 613, {7, 9, 800, 600}},      // the mask, tiles cut at the edges
        {39, 640, 480, {-50, -50, 100, 100}},  // clipped to the picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << c.effect << " " << c.w << "x" << c.h << " part " << c.part.x
                                        << "," << c.part.y << " " << c.part.w << "x" << c.part.h);
        FxSettings s;
        for (auto [n, v] : {std::pair{5, c.effect}, {6, c.effect == 39 ? 1 : 30}, {7, 20}, {10, 10}, {11, 5}})
            setFxSetting(s, n, v);
        const RevealMap all = planReveal(s, c.w, c.h);
        const RevealMap part = planReveal(s, c.w, c.h, c.part);
        const Rect p = intersect(c.part, {0, 0, c.w, c.h});
        ASSERT_EQ(part.part, p);
        ASSERT_EQ(part.rank.size(), static_cast<size_t>(p.w) * p.h);
        for (int y = p.y; y < p.bottom(); ++y)
            ASSERT_TRUE(std::equal(part.rankAt(p.x, y), part.rankAt(p.x, y) + p.w, all.rankAt(p.x, y))) << "row " << y;
        constexpr int bw = RevealMap::kBlockWidth, bh = RevealMap::kBlockHeight;
        for (int by = p.y / bh; by * bh < p.bottom(); ++by)
            for (int bx = p.x / bw; bx * bw < p.right(); ++bx) {
                uint8_t low = 255, high = 0;
                for (int y = std::max(p.y, by * bh); y < std::min(p.bottom(), by * bh + bh); ++y)
                    for (int x = std::max(p.x, bx * bw); x < std::min(p.right(), bx * bw + bw); ++x) {
                        low = std::min(low, *all.rankAt(x, y));
                        high = std::max(high, *all.rankAt(x, y));
                    }
                ASSERT_EQ(part.blockLow[part.blockAt(bx, by)], low) << "block " << bx << ", " << by;
                ASSERT_EQ(part.blockHigh[part.blockAt(bx, by)], high) << "block " << bx << ", " << by;
            }
    }
}

}  // namespace
}  // namespace zp::test
