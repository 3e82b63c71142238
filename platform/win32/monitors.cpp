/*
 * Picks, from a monitor list, those that run a cycle beside the primary one, and turns their
 * rectangles from virtual-screen into window coordinates.
 */
#include "platform/win32/monitors.h"

#include <algorithm>

namespace zp::win32 {

namespace {
constexpr float kTwipsPerInch = 1440;

// Shared edges count, so a rectangle covers itself; the caller leaves equal ones out first.
bool covers(const Rect& a, const Rect& b) {
    return a.x <= b.x && a.y <= b.y && a.right() >= b.right() && a.bottom() >= b.bottom();
}
}  // namespace

std::vector<MonitorPlace> otherMonitors(const std::vector<MonitorInfo>& monitors, int virtualLeft, int virtualTop) {
    const auto primary = std::find_if(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.primary; });
    std::vector<MonitorPlace> places;
    for (auto m = monitors.begin(); m != monitors.end(); ++m) {
        if (m == primary || m->bounds.empty()) continue;
        // A mirror of the primary one, or of one taken already, shows that one's cycle.
        const Rect inWindow{m->bounds.x - virtualLeft, m->bounds.y - virtualTop, m->bounds.w, m->bounds.h};
        const bool mirror = (primary != monitors.end() && m->bounds == primary->bounds) ||
                            std::any_of(places.begin(), places.end(), [&](const MonitorPlace& p) { return p.inWindow == inWindow; });
        // A 3840x1080 monitor at 0,0 spans a 1920x1080 one at 0,0, so the larger gets no place and
        // the smaller stays a candidate.
        const bool spans = std::any_of(monitors.begin(), monitors.end(), [&](const MonitorInfo& o) {
            return o.bounds != m->bounds && !o.bounds.empty() && covers(m->bounds, o.bounds);
        });
        if (mirror || spans) continue;
        const float dpi = m->dpi > 0 ? static_cast<float>(m->dpi) : 96.0f;
        // 96 DPI gives 1440 / 96 = 15 twips a pixel, 144 DPI gives 10.
        places.push_back({m->device, inWindow, kTwipsPerInch / dpi});
    }
    return places;
}

}  // namespace zp::win32
