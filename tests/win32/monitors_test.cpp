// Which monitors get a cycle of their own on Windows, where each lies in the saver window
// over the virtual screen, and at what size of pixel.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/monitors.h"

namespace zp::win32 {
namespace {

// Runs otherMonitors() over a table of layouts and compares the places it returns, in order, with
// those expected. The primary monitor is not among them, nor is one that mirrors it, spans others
// already covered or has no area; of two that mirror each other the first listed stays.
TEST(Monitors, EachOtherMonitorInTheWindowsPixelsAtItsOwnDpi) {
    struct Case {
        const char* what;
        std::vector<MonitorInfo> monitors;
        int left, top;  // the virtual screen's corner
        std::vector<MonitorPlace> want;
    };
    // An expected position is the monitor's own minus the virtual screen's corner: R at 1920 with
    // the corner at -1280 lies at 3200. Twips per pixel are 1440 / DPI, so 96 gives 15, 144 gives
    // 10 and 192 gives 7.5; a DPI of 0 is expected to count as 96.
    const Case cases[] = {
        {"one monitor", {{"A", {0, 0, 1920, 1080}, 96, true}}, 0, 0, {}},
        {"a 4K one at 200 % right of a 1080p one",
         {{"A", {0, 0, 1920, 1080}, 96, true}, {"B", {1920, 0, 3840, 2160}, 192, false}},
         0, 0, {{"B", {1920, 0, 3840, 2160}, 7.5f}}},
        {"one left of and above the primary one, at 150 %",
         {{"A", {0, 0, 1920, 1080}, 96, true}, {"B", {-2560, -400, 2560, 1440}, 144, false}},
         -2560, -400, {{"B", {0, 0, 2560, 1440}, 10}}},
        {"three in a row, the primary one in the middle",
         {{"L", {-1280, 0, 1280, 1024}, 96, false}, {"M", {0, 0, 1920, 1080}, 120, true},
          {"R", {1920, 0, 1920, 1080}, 96, false}},
         -1280, 0, {{"L", {0, 0, 1280, 1024}, 15}, {"R", {3200, 0, 1920, 1080}, 15}}},
        {"a projector mirroring the primary one",
         {{"A", {0, 0, 1920, 1080}, 96, true}, {"P", {0, 0, 1920, 1080}, 96, false}}, 0, 0, {}},
        {"two mirrors of a second monitor: one cycle",
         {{"A", {0, 0, 800, 600}, 96, true}, {"B", {800, 0, 1024, 768}, 96, false}, {"C", {800, 0, 1024, 768}, 96, false}},
         0, 0, {{"B", {800, 0, 1024, 768}, 15}}},
        {"a monitor spanning two others, and one gone dark",
         {{"A", {0, 0, 800, 600}, 96, true}, {"B", {800, 0, 800, 600}, 96, false}, {"W", {0, 0, 1600, 600}, 96, false},
          {"Z", {1600, 0, 0, 0}, 96, false}},
         0, 0, {{"B", {800, 0, 800, 600}, 15}}},
        {"no DPI reported", {{"A", {0, 0, 800, 600}, 96, true}, {"B", {800, 0, 800, 600}, 0, false}}, 0, 0,
         {{"B", {800, 0, 800, 600}, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MonitorPlace> got = otherMonitors(c.monitors, c.left, c.top);
        // A different count ends the whole test here, since the loop indexes want up to the size
        // of got and could run past its end.
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].device, c.want[i].device);
            EXPECT_EQ(got[i].inWindow, c.want[i].inWindow);
            EXPECT_FLOAT_EQ(got[i].twipsPerPixel, c.want[i].twipsPerPixel);
        }
    }
}

}  // namespace
}  // namespace zp::win32
