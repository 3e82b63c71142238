#pragma once
#include <string>
#include <vector>

#include "ui/geometry.h"

namespace zp::win32 {

// A monitor as Windows lists it (EnumDisplayMonitors, GetDpiForMonitor): its device name,
// its rectangle on the virtual screen in physical pixels (the process is per-monitor DPI
// aware) and its DPI.
struct MonitorInfo {
    std::string device;
    Rect bounds;
    int dpi = 96;
    bool primary = false;
};

// A monitor with a cycle of its own: where it lies in the saver window, which covers the
// virtual screen from its top-left corner, and the size of its pixel in twips.
struct MonitorPlace {
    std::string device;
    Rect inWindow;
    float twipsPerPixel = 15;
};

// The monitors besides the primary one that get a cycle of their own: one of a mirrored
// set (the same rectangle), none that covers another, and none empty.
std::vector<MonitorPlace> otherMonitors(const std::vector<MonitorInfo>& monitors, int virtualLeft, int virtualTop);

}  // namespace zp::win32
