// Pictures loaded on a thread of their own (as the desktop platform does) make the very
// same run as pictures loaded by the session itself: the same sizes, layout and frames,
// damaged files and all.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "program/program_events.h"
#include "startup/form1.h"
#include "ui/image_loader.h"
#include "tests/fixture.h"
#include "tests/reliability/picture_fixtures.h"
#include "tests/reliability/support.h"

namespace zp {
namespace {

namespace fx = fixtures;

std::vector<uint64_t> runHashes(const std::string& dir, bool parallel) {
    HeadlessPlatform::Options o;
    o.programDirectory = dir;
    o.screenWidth = 200;
    o.screenHeight = 150;
    o.loadInBackground = parallel;
    HeadlessPlatform platform(o, ProgramEvents());
    Session& s = platform.start();
    // Pictures that load in the background arrive before the first tick, as they do on the
    // desktop: the layout then follows their sizes.
    platform.waitForPictures();
    std::vector<uint64_t> out;
    for (const auto& b : form1(s).PicBuf) out.push_back(static_cast<uint64_t>(b.Width()) << 32 | static_cast<uint32_t>(b.Height()));
    out.push_back(static_cast<uint64_t>(form1(s).PicBuf_Mask.Width()));
    for (int64_t t = 0; t <= 1000 + 68000; t += 250) {
        platform.advanceTo(t);
        uint64_t h = 1469598103934665603ull;
        for (uint32_t px : s.frame().pixels) h = (h ^ px) * 1099511628211ull;
        out.push_back(h);
    }
    return out;
}

TEST(BackgroundLoad, GivesTheSameRunAsLoadingInPlace) {
    test::TempDir dir;
    fx::writePictureSet(dir, 60, 40, 50, 30, "1\r\n", fx::Fill::EveryFormat);
    // A damaged picture and a missing one among them.
    fx::Bytes cut = fx::tinyPicture(fx::Format::Jpeg, 50, 30, 7);
    cut.resize(cut.size() / 2);
    fx::writeFile(dir / "Z_Palto3.dat", cut);
    std::filesystem::remove(dir / "Z_Palto4.dat");
    const auto one = runHashes(dir.path(), false);
    for (int round = 0; round < 5; ++round) EXPECT_EQ(runHashes(dir.path(), true), one) << "round " << round;
}

// The screen is covered first: no picture asked for while the saver window loads begins to
// decode before its first frame has been handed over, and then all of them arrive.
TEST(BackgroundLoad, BeginsOnceTheFirstFrameIsHandedOver) {
    test::TempDir dir;
    fx::writePictureSet(dir, 60, 40, 50, 30, "1\r\n", fx::Fill::EveryFormat);
    // Loading threads of earlier runs in this process end first.
    for (int i = 0; i < 2000 && pictureLoadsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(pictureLoadsRunning());
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "in the background" : "in place");
        HeadlessPlatform::Options o;
        o.programDirectory = dir.path();
        o.loadInBackground = background;
        HeadlessPlatform platform(o, ProgramEvents());
        platform.start();
        EXPECT_FALSE(platform.loadingAtFirstPresent);
        platform.waitForPictures();
        EXPECT_EQ(platform.decoded.size(), 8u);
        // Loading in place decodes inside the load handling, before any frame.
        EXPECT_EQ(platform.presentsBeforeFirstDecode, background ? 1 : 0);
    }
}

// A picture late for its step (a slow disk) shows as it arrives, with its transition from
// then on; one that comes in the middle of a step ends its transition by the step's end,
// so the cycle goes on as it does with every picture in time.
class HeldDecode {
public:
    explicit HeldDecode(size_t index) : index_(index) {}
    void operator()(size_t index) {
        if (index != index_) return;
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = true;
        released_.notify_all();
        released_.wait(lock, [this] { return open_; });
    }
    // Until the decode held has begun.
    void waitUntilReached() {
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait(lock, [this] { return reached_; });
    }
    void release() {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        released_.notify_all();
    }

private:
    size_t index_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
    bool reached_ = false;
};

uint64_t frameHash(const Session& s) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t px : s.frame().pixels) h = (h ^ px) * 1099511628211ull;
    return h;
}

TEST(BackgroundLoad, APictureLateForItsStepShowsAsItArrives) {
    test::TempDir dir;
    fx::writePictureSet(dir, 60, 40, 50, 30, "1\r\n", fx::Fill::EveryFormat);
    // Speed 1: step 1 at 1 s shows picture 0 in the centre, step 3 at 13 s picture 5 over
    // it, step 4 at 15 s, step 5 at 17 s cell 1 (picture 1, which also gives the layout); the pictures decode in the order 0 to 6, then the mask.
    struct Case {
        const char* name;
        size_t decode;       // the decode held back
        int control;         // the control given that picture
        int64_t arrives;     // when it is let go, ms
        int64_t stepEnds;    // the next tick after its step
    };
    const Case cases[] = {
        {"picture 0, half a second after step 1", 0, 0, 1500, 11000},
        {"picture 0, well into step 1", 0, 0, 9000, 11000},
        {"picture 5, a tenth of a second after step 3", 5, 0, 13100, 15000},
        {"picture 1, two seconds after its step", 1, 1, 19000, 27000},
    };
    auto run = [&](HeldDecode* held, const Case& c, std::vector<uint64_t>& hashes) {
        HeadlessPlatform::Options o;
        o.programDirectory = dir.path();
        o.screenWidth = 200;
        o.screenHeight = 150;
        o.loadInBackground = true;
        if (held) o.beforeDecode = [held](size_t i) { (*held)(i); };
        HeadlessPlatform platform(o, ProgramEvents());
        Session& s = platform.start();
        if (held) held->waitUntilReached();
        else platform.waitForPictures();
        platform.advanceTo(c.arrives);
        auto& fxImage = form1(s).FXImage[c.control];
        if (held) {
            EXPECT_EQ(fxImage.Picture()->width, 0) << "the held picture showed before it arrived";
            held->release();
            platform.waitForPictures();
            EXPECT_GT(fxImage.Picture()->width, 0) << "the picture did not reach its control";
            EXPECT_EQ(fxImage.transitionStart(), c.arrives) << "its transition did not start as it arrived";
            EXPECT_LE(fxImage.transitionEnd(), c.stepEnds) << "its transition runs past its step";
        }
        if (held) {
            const uint64_t atArrival = frameHash(s);
            platform.advanceTo(c.arrives + 50);
            EXPECT_NE(frameHash(s), atArrival) << "nothing was drawn after the picture arrived";
        }
        for (int64_t t = c.stepEnds; t <= c.stepEnds + 30000; t += 500) {
            platform.advanceTo(t);
            hashes.push_back(frameHash(s));
        }
        if (held) held->release();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t> inTime, late;
        run(nullptr, c, inTime);
        HeldDecode held(c.decode);
        run(&held, c, late);
        // From the end of the step on, the run is the one with every picture in time.
        EXPECT_EQ(late, inTime);
    }
}

// Pictures are read in the order the cycle comes to them: one a step has asked for and
// that has not been read yet is read next, before those the load handling asked for first.
TEST(BackgroundLoad, APictureAStepIsWaitingForIsReadNext) {
    test::TempDir dir;
    fx::writePictureSet(dir, 60, 40, 50, 30, "1\r\n", fx::Fill::EveryFormat);
    HeldDecode held(1);  // picture 1 (and so all after it) until after step 3
    HeadlessPlatform::Options o;
    o.programDirectory = dir.path();
    o.loadInBackground = true;
    o.beforeDecode = [&held](size_t i) { held(i); };
    HeadlessPlatform platform(o, ProgramEvents());
    Session& s = platform.start();
    held.waitUntilReached();
    platform.advanceTo(13100);  // step 3 at 13 s has given the centre picture 5, still unread
    held.release();
    platform.waitForPictures();
    ASSERT_EQ(platform.decoded.size(), 8u);
    EXPECT_EQ(platform.decoded[1], std::make_pair(50, 30)) << "picture 1";
    EXPECT_EQ(platform.decoded[2], std::make_pair(60, 40)) << "picture 5 was not read next";
    EXPECT_EQ(platform.decoded[3], std::make_pair(50, 30)) << "picture 2";
    EXPECT_GT(form1(s).FXImage[0].Picture()->width, 0) << "picture 5 did not show as it arrived";
}

}  // namespace
}  // namespace zp
