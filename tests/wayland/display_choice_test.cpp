#include <gtest/gtest.h>

#include "platform/qt/display_choice.h"

namespace zp::qt {
namespace {

struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* wayland;
    const char* x11;
    WindowSystem system;
    bool forced;
    std::string output;
    std::vector<std::string> rest;  // what the program's own argument text is made of
};

TEST(DisplayChoice, FromTheEnvironmentAndTheOptions) {
    const WindowSystem W = WindowSystem::Wayland, X = WindowSystem::X11, N = WindowSystem::None;
    const Case cases[] = {
        {"a compositor first", {}, "wayland-1", ":0", W, false, "", {}},
        {"X without a compositor", {}, nullptr, ":0", X, false, "", {}},
        {"an empty variable names nothing", {}, "", ":0", X, false, "", {}},
        {"neither", {"/s"}, nullptr, nullptr, N, false, "", {"/s"}},
        {"forced X under a compositor", {"--x11", "/s"}, "wayland-1", ":0", X, true, "", {"/s"}},
        {"forced Wayland without its variable", {"--wayland"}, nullptr, ":0", W, true, "", {}},
        {"the last of two forcings", {"--x11", "--wayland"}, nullptr, nullptr, W, true, "", {}},
        {"an output by name", {"--output", "HDMI-A-1", "/s"}, "wayland-1", nullptr, W, false, "HDMI-A-1", {"/s"}},
        {"an output with =", {"--output=DP-2"}, "wayland-1", nullptr, W, false, "DP-2", {}},
        {"--output without a value stays an argument", {"--output"}, "wayland-1", nullptr, W, false, "", {"--output"}},
        {"the configure switch is left alone", {"/c"}, "wayland-1", nullptr, W, false, "", {"/c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        const DisplayChoice choice = chooseDisplay(args, c.wayland, c.x11);
        EXPECT_EQ(choice.system, c.system);
        EXPECT_EQ(choice.forced, c.forced);
        EXPECT_EQ(choice.outputName, c.output);
        EXPECT_EQ(args, c.rest);
        EXPECT_EQ(choice.x11Available, c.x11 && *c.x11);
    }
}

}  // namespace
}  // namespace zp::qt
