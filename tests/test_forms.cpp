// The forms layer on its own: a window made from any description, its events delivered to
// handlers by the names the description gives, in its stacking order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "ui/program.h"

namespace zp::test {
namespace {

// What the handlers of the small program below saw, in order.
std::vector<std::string> seen;
WindowDescription described;

std::string args(const EventArgs& e) {
    return " " + std::to_string(e.Index) + " " + std::to_string(static_cast<int>(e.X)) + "," +
           std::to_string(static_cast<int>(e.Y));
}

Picture solid(int w, int h, uint32_t rgb) {
    auto p = std::make_shared<Image>();
    p->width = w;
    p->height = h;
    p->pixels.assign(static_cast<size_t>(w) * h, 0xFF000000u | rgb);
    return p;
}

// A window of 400 x 300 pixels holding a picture surface ("Back"), two timers "T" (0 every
// 400 ms, 1 every 600 ms, started at load), and two transition controls that overlap: "A"(0), red, at
// (100, 100) and "B", blue, at (150, 150), both 100 x 100, on the given layers.
WindowDescription twoControls(int layerA, int layerB) {
    using K = WindowControlKind;
    WindowDescription d{"W", "W", 400 * 15, 300 * 15, {}};
    WindowControlDescription back{K::PictureSurface, "Back"};
    WindowControlDescription t0{K::Timer, "T", 0}, t1{K::Timer, "T", 1};
    t0.interval = 400;
    t1.interval = 600;
    WindowControlDescription b{K::TransitionControl, "B"}, a{K::TransitionControl, "A", 0};
    a.left = a.top = 100;
    b.left = b.top = 150;
    a.layer = layerA;
    b.layer = layerB;
    // B is described first, so only the layers can put A over it.
    d.controls = {back, t0, t1, b, a};
    return d;
}

const EventTable& program() {
    static const EventTable table = [] {
        using E = EventKind;
        EventTable t;
        t.DescribeSaverWindow = [] () -> const WindowDescription& { return described; };
        t.Handlers = {
            {"W", E::Load,
             [](Program& p, EventArgs&) {
                 Window& w = p.saverWindow();
                 w.setWidth(p.Screen.Width);
                 w.setHeight(p.Screen.Height);
                 for (auto& t : w.timers()) t.control.setEnabled(true);
                 for (auto [name, index, rgb] : {std::tuple{"A", 0, 0xFF0000u}, std::tuple{"B", -1, 0x0000FFu}}) {
                     auto& c = w.control<FXImageControl>(name, index);
                     c.setVisible(true);
                     c.setPicture(solid(100, 100, rgb));
                 }
             }},
            {"Back", E::MouseMove, [](Program&, EventArgs& e) { seen.push_back("move Back" + args(e)); }},
            {"A", E::MouseMove, [](Program&, EventArgs& e) { seen.push_back("move A" + args(e)); }},
            {"B", E::MouseMove, [](Program&, EventArgs& e) { seen.push_back("move B" + args(e)); }},
            {"Back", E::KeyDown, [](Program&, EventArgs& e) { seen.push_back("key " + std::to_string(e.KeyCode)); }},
            {"A", E::TransitionDone, [](Program&, EventArgs& e) { seen.push_back("done A " + std::to_string(e.Index)); }},
            {"B", E::TransitionDone, [](Program&, EventArgs& e) { seen.push_back("done B " + std::to_string(e.Index)); }},
            {"T", E::Timer, [](Program&, EventArgs& e) { seen.push_back("tick " + std::to_string(e.Index)); }},
        };
        return t;
    }();
    return table;
}

HeadlessPlatform::Options screen400x300() {
    HeadlessPlatform::Options o;
    o.screenWidth = 400;
    o.screenHeight = 300;
    return o;
}

uint32_t pixel(Session& s, int x, int y) { return s.frame().pixels.at(static_cast<size_t>(y) * 400 + x) & 0xFFFFFF; }

TEST(Forms, TheDescriptionsLayersDecideWhatIsDrawnOnTopWhatTakesInputAndWhichCompletionComesFirst) {
    struct Case { int layerA, layerB; const char* top; uint32_t topColour; };
    const Case cases[] = {{1, 0, "A", 0xFF0000}, {0, 1, "B", 0x0000FF}, {0, 0, "A", 0xFF0000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("top ") + c.top + ", layers " + std::to_string(c.layerA) + "/" + std::to_string(c.layerB));
        described = twoControls(c.layerA, c.layerB);
        seen.clear();
        HeadlessPlatform platform(screen400x300(), program());
        Session& s = platform.start();
        platform.advanceTo(399);  // both transitions, started together, are done (at 300); no tick yet
        const std::string other = std::string(c.top) == "A" ? "B" : "A";
        ASSERT_EQ(seen, (std::vector<std::string>{"done " + std::string(c.top) + (c.top[0] == 'A' ? " 0" : " -1"),
                                                  "done " + other + (other == "A" ? " 0" : " -1")}));
        EXPECT_EQ(pixel(s, 175, 175), c.topColour);  // where they overlap
        EXPECT_EQ(pixel(s, 110, 110), 0xFF0000u);
        EXPECT_EQ(pixel(s, 240, 240), 0x0000FFu);
        EXPECT_EQ(pixel(s, 50, 50), 0x000000u);

        seen.clear();
        s.mouseMove(175, 176);
        s.mouseMove(110, 120);
        s.mouseMove(50, 60);
        s.keyDown(27);
        const std::string overlap = c.top[0] == 'A' ? "move A 0 75,76" : "move B -1 25,26";
        EXPECT_EQ(seen, (std::vector<std::string>{overlap, "move A 0 10,20", "move Back -1 50,60", "key 27"}));
    }
}

TEST(Forms, TimersTickByNameAndElementAndOfTwoDueAtOnceTheFirstDescribedTicksFirst) {
    described = twoControls(0, 1);
    seen.clear();
    HeadlessPlatform platform(screen400x300(), program());
    platform.start();
    platform.advanceTo(1200);
    std::vector<std::string> ticks;
    for (const std::string& e : seen)
        if (e.starts_with("tick")) ticks.push_back(e);
    // At 400, 600, 800 and 1200, where both are due.
    EXPECT_EQ(ticks, (std::vector<std::string>{"tick 0", "tick 1", "tick 0", "tick 0", "tick 1"}));
}

TEST(Forms, AWindowBindsItsControlsByNameAndRefusesNamesItDoesNotHold) {
    using K = WindowControlKind;
    WindowDescription d{"W", "W", 0, 0, {}};
    // Elements described out of order are bound by their index.
    for (int16_t i : {2, 0, 1}) {
        WindowControlDescription c{K::PictureBuffer, "Buf", i};
        d.controls.push_back(c);
    }
    d.controls.push_back({K::Timer, "Clock"});
    Window w(d);
    const ControlArray<PicBufControl> bufs = w.controls<PicBufControl>("Buf");
    ASSERT_EQ(bufs.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(&bufs[i], &w.control<PicBufControl>("Buf", i));
    EXPECT_EQ(&w.control<PicBufControl>("Buf", 2), &w.buffers()[0].control);
    EXPECT_THROW(w.control<Timer>("Buf", 0), std::logic_error);   // a name of another kind
    EXPECT_THROW(w.control<Timer>("Clock", 0), std::logic_error); // a plain control as an element
    EXPECT_THROW(w.controls<FXImageControl>("Buf"), std::logic_error);
    EXPECT_NO_THROW(w.control<Timer>("Clock"));
}

}  // namespace
}  // namespace zp::test
