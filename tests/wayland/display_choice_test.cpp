/*
 * Checks how chooseDisplay picks a window system from a forced option and two display variables: a
 * forced system wins, then a named compositor, then X11, else none.
 */
#include <gtest/gtest.h>

#include "platform/qt/display_choice.h"

namespace zp::qt {
namespace {

TEST(DisplayChoice, FromTheEnvironmentAndTheOptions) {
    const WindowSystem W = WindowSystem::Wayland, X = WindowSystem::X11, N = WindowSystem::None;
    struct Case {
        const char* name;
        std::optional<WindowSystem> forced;
        const char* wayland;
        const char* x11;
        WindowSystem system;
    };
    const Case cases[] = {
        {"a compositor first", {}, "wayland-1", ":0", W},
        {"X without a compositor", {}, nullptr, ":0", X},
        {"an empty variable names nothing", {}, "", ":0", X},
        {"neither", {}, nullptr, "", N},
        {"X forced under a compositor", X, "wayland-1", ":0", X},
        {"Wayland forced without its variable", W, nullptr, ":0", W},
        {"X forced with nothing set", X, nullptr, nullptr, X},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DisplayChoice choice = chooseDisplay(c.forced, c.wayland, c.x11);
        EXPECT_EQ(choice.system, c.system);
        EXPECT_EQ(choice.forced, c.forced.has_value());
        // X11 availability is expected to follow its variable alone, even when Wayland is chosen
        // or X is forced. The pointer is tested before it is read, so null and empty both count as
        // absent.
        EXPECT_EQ(choice.x11Available, c.x11 && *c.x11);
    }
}

}  // namespace
}  // namespace zp::qt
