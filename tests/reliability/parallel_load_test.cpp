// Pictures loaded on a thread of their own (as the desktop platform does) make the very
// same run as pictures loaded by the session itself: the same sizes, layout and frames,
// damaged files and all.
#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
}  // namespace zp
