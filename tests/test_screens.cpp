// A cycle on every monitor: each laid out in its own pixels, staggered or in step, one
// exit rule over all of them, and monitors that come and go while it runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <map>
#include <vector>

#include "program/program_events.h"
#include "tests/fixture.h"

namespace zp::test {
namespace {

using Monitor = HeadlessPlatform::Options::Monitor;

// The primary screen takes its size from width and height and has id 0 in these tests; `others`
// holds only the monitors beside it, each with its own id. `screens` is the choice for this run,
// and an empty string leaves it to the settings file and the defaults.
HeadlessPlatform::Options monitors(const TempDir& dir, const std::string& screens, std::vector<Monitor> others,
                                   int width = 800, int height = 600) {
    HeadlessPlatform::Options o;
    o.programDirectory = dir.str();
    o.argumentText = "/s";
    o.screenWidth = width;
    o.screenHeight = height;
    o.otherScreens = std::move(others);
    o.screensForThisRun = screens;
    return o;
}

// Two entries, but three screens once the primary one is counted, which is why the tests using
// them expect ids 0, 1 and 2.
const std::vector<Monitor> kThree = {{1, 1920, 1080, 15}, {2, 3840, 2160, 7.5f}};

// Which cycles have a transition running now.
std::vector<int> transitioning(Session& s) {
    // Ids come in the order of cycleScreens(), and the break lists a screen once however many of
    // its layers are moving. The size of the result is therefore a count of screens, not of
    // layers.
    std::vector<int> ids;
    for (int id : s.cycleScreens())
        for (const auto& l : s.programOn(id)->saverWindow().layers())
            if (l.control.transitioning()) { ids.push_back(id); break; }
    return ids;
}

// Reads the step a screen's cycle has reached: 0 before its first tick, 1 after it. The program is
// dereferenced without a check, so pass only ids that have a cycle.
int16_t phaseOn(Session& s, int id) { return form1(*s.programOn(id)).Phase; }

TEST(Screens, EachMonitorIsLaidOutInItsOwnPixels) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 100, 60);
    HeadlessPlatform platform(monitors(dir, "each", kThree), ProgramEvents());
    Session& s = platform.start();
    ASSERT_EQ(s.cycleScreens(), (std::vector<int>{0, 1, 2}));
    struct Case { int id, width, height; };
    for (const Case& c : {Case{0, 800, 600}, Case{1, 1920, 1080}, Case{2, 3840, 2160}}) {
        SCOPED_TRACE(c.id);
        Form1& f = form1(*s.programOn(c.id));
        ASSERT_NE(s.frameOn(c.id), nullptr);
        EXPECT_EQ(s.frameOn(c.id)->width, c.width);
        EXPECT_EQ(s.frameOn(c.id)->height, c.height);
        // screenWindows holds the windows of the other monitors only, so the primary screen is
        // checked by its frame alone.
        if (c.id != 0) {
            EXPECT_EQ(platform.screenWindows.at(c.id).width, c.width);
            EXPECT_EQ(platform.screenWindows.at(c.id).height, c.height);
            EXPECT_TRUE(platform.screenWindows.at(c.id).stayOnTop);
        }
        // The centre picture is 120 wide, so its left edge is at 340 on the 800-wide screen, 900
        // at 1920 and 1860 at 3840. A layout made once and then scaled would give other numbers.
        EXPECT_EQ(f.FXImage[0].Left(), (c.width - 120) / 2.0f);
        // The block is two rows of 60, 120 high and centred, and picture 4 stands in its lower
        // row: 240 + 60 = 300 on the 600-high screen, 480 + 60 = 540 at 1080.
        EXPECT_EQ(f.FXImage[4].Top(), (c.height - 120) / 2 + 60);
    }
    // The eight files are read once for all three screens.
    EXPECT_EQ(platform.decoded.size(), 8u);
    // Each screen shows its own picture once its first tick came.
    platform.advanceTo(9000);
    // By 9000 ms even the last of the three has ticked, at 3666. The pixel at the middle of the
    // frame lies inside the centre picture at every size, and the mask drops the alpha byte before
    // the colours are compared.
    for (int id : {0, 1, 2}) {
        const Image& f = *s.frameOn(id);
        EXPECT_EQ(f.pixels.at(static_cast<size_t>(f.height / 2) * f.width + f.width / 2) & 0xFFFFFF, pictureColour(0))
            << "screen " << id;
    }
}

TEST(Screens, CyclesAreStaggeredSoTransitionsComeOneAtATime) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 100, 60);  // speed 1: ten seconds between pictures
    struct Case {
        std::vector<Monitor> others;
        std::vector<int64_t> firstTicks;  // of each screen, the primary one first
    };
    // The first ticks share out 4000 ms evenly, starting at 1000: two screens stand 2000 apart,
    // three 1333 (1000, 2333 and 2666 + 1000 = 3666), four 1000.
    const Case cases[] = {
        {{{1, 1024, 768, 15}}, {1000, 3000}},
        {kThree, {1000, 2333, 3666}},
        {{{1, 640, 480, 15}, {2, 640, 480, 15}, {3, 640, 480, 15}}, {1000, 2000, 3000, 4000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.others.size() + 1);
        HeadlessPlatform platform(monitors(dir, "each", c.others), ProgramEvents());
        Session& s = platform.start();
        const std::vector<int> ids = s.cycleScreens();
        // Pairs the screens with the times by position, so both lists must have the primary one
        // first. The times rise with k, which lets a single clock run forward through all the
        // checks.
        for (size_t k = 0; k < ids.size(); ++k) {
            // Looking one millisecond before and then on the tick pins the start to the exact
            // millisecond.
            platform.advanceTo(c.firstTicks[k] - 1);
            EXPECT_EQ(phaseOn(s, ids[k]), 0) << "screen " << ids[k] << " ticked early";
            platform.advanceTo(c.firstTicks[k]);
            EXPECT_EQ(phaseOn(s, ids[k]), 1) << "screen " << ids[k] << " did not start";
        }
        // Two whole cycles, looked at every 50 ms: never two transitions at once.
        size_t most = 0, seen = 0;
        // At speed 1 a cycle lasts 68000 ms, so the loop runs to 136000. It goes on from the
        // present time because the checks above have already moved the clock.
        for (int64_t t = platform.now(); t < 2 * 68000; t += 50) {
            platform.advanceTo(t);
            const size_t n = transitioning(s).size();
            most = std::max(most, n);
            seen += n;
        }
        // Exactly one, not at most one: a run in which no transition was ever seen would fail here
        // as well.
        EXPECT_EQ(most, 1u);
        EXPECT_GT(seen, 0u);
    }
}

TEST(Screens, InStepEveryCycleTicksAtTheSameMomentWithTheSameFrames) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 100, 60);
    // All three screens are 800 x 600, since only frames of equal size can be compared pixel for
    // pixel.
    HeadlessPlatform platform(monitors(dir, "each-in-step", {{1, 800, 600, 15}, {2, 800, 600, 15}}), ProgramEvents());
    Session& s = platform.start();
    // 999 and 1000 lie on either side of the first tick, and 1200 soon after it. 70000 is past
    // 69000, where the second cycle begins (1000 + 68000), so the wrap is covered too.
    for (int64_t t : {int64_t{999}, int64_t{1000}, int64_t{1200}, int64_t{13500}, int64_t{64500}, int64_t{70000}}) {
        platform.advanceTo(t);
        for (int id : {1, 2}) {
            EXPECT_EQ(phaseOn(s, id), phaseOn(s, 0)) << "screen " << id << " at " << t;
            EXPECT_TRUE(s.frameOn(id)->pixels == s.frame().pixels) << "screen " << id << " at " << t;
        }
    }
}

TEST(Screens, AnyMonitorEndsThemAllAndThePointerComesBackOnce) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 100, 60);
    struct Case {
        const char* what;
        // A plain function pointer: the lambdas capture nothing and reach the session only through
        // their argument.
        void (*act)(Session&);
        bool ends;
    };
    const Case cases[] = {
        {"a key on the third screen", [](Session& s) { s.keyDown(Session::On{2}, 'A'); }, true},
        {"a button over black on the second", [](Session& s) { s.mouseDown(Session::On{1}, 5, 5); }, true},
        {"a button over its picture on the second",
         [](Session& s) { s.mouseDown(Session::On{1}, 1920 / 2.0f, 1080 / 2.0f); }, false},
        {"a movement on the third once armed there",
         [](Session& s) {
             // The first report on a screen only arms it by giving a position to compare with; the
             // second, one pixel away, is the movement that ends the saver. The case below sends a
             // single report to each screen, so nothing ends.
             s.mouseMove(Session::On{2}, 10, 10);
             s.mouseMove(Session::On{2}, 11, 10);
         },
         true},
        {"the first report on each screen", [](Session& s) {
             s.mouseMove(Session::On{1}, 10, 10);
             s.mouseMove(Session::On{2}, 300, 10);
             s.mouseMove(30, 40);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessPlatform platform(monitors(dir, "each", kThree), ProgramEvents());
        Session& s = platform.start();
        // Three programs load, yet the pointer is hidden by one call, taking the count from 0 to
        // -1. Ending adds one call that shows it, so the count is back at 0 after two calls,
        // whichever screen ended the saver.
        EXPECT_EQ(platform.cursorCount, -1);
        EXPECT_EQ(platform.cursorCalls, 1) << "each screen's load hid the pointer again";
        platform.advanceTo(5000);  // the centre picture shows on every screen
        c.act(s);
        EXPECT_EQ(s.ended(), c.ends);
        EXPECT_EQ(platform.ended, c.ends);
        if (!c.ends) continue;
        EXPECT_EQ(platform.cursorCount, 0);
        EXPECT_EQ(platform.cursorCalls, 2);
        // The primary cycle took step 1 at 1000 ms, and at speed 1 pictures are ten seconds apart.
        // A cycle still running would have moved past step 1 by 30000.
        platform.advanceTo(30000);
        EXPECT_EQ(phaseOn(s, 0), 1) << "a cycle went on after the end";
    }
}

TEST(Screens, MonitorsComeAndGoWithoutRestartingTheOthers) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 100, 60);
    HeadlessPlatform platform(monitors(dir, "each", {{1, 1024, 768, 15}}), ProgramEvents());
    HeadlessPlatform alone(monitors(dir, "", {}), ProgramEvents());  // the primary screen's cycle as it would run by itself
    Session& s = platform.start();
    Session& want = alone.start();
    // Advances both sessions to the same time before comparing, so any effect of the other
    // monitors on the primary screen shows as a difference from the run without them.
    auto same = [&](int64_t t) {
        platform.advanceTo(t);
        alone.advanceTo(t);
        EXPECT_TRUE(s.frame().pixels == want.frame().pixels) << "the primary screen changed at " << t;
    };
    same(1100);  // the primary screen's first transition runs
    ASSERT_EQ(transitioning(s), std::vector<int>{0});
    // Added while the primary screen's transition runs. With the others ticking at 1000 and 3000,
    // the free place is at 4000: the phase is still 0 at 3100 and becomes 1 by 4000.
    platform.addScreen({3, 640, 480, 15});
    ASSERT_EQ(s.cycleScreens(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(platform.screenWindows.at(3).width, 640);
    EXPECT_EQ(phaseOn(s, 3), 0);
    same(1150);
    same(3100);  // the second screen's first transition
    ASSERT_EQ(transitioning(s), std::vector<int>{1});
    EXPECT_EQ(phaseOn(s, 3), 0) << "the new screen's first tick is not between the others' ticks";
    // Removed in the middle of its own transition, the harder moment: the remaining screens must
    // neither stop nor jump.
    platform.removeScreen(1);
    EXPECT_EQ(s.cycleScreens(), (std::vector<int>{0, 3}));
    EXPECT_EQ(platform.screensDone, std::vector<int>{1});
    same(3200);
    same(4000);
    EXPECT_EQ(phaseOn(s, 3), 1) << "the new screen starts its cycle between the others' ticks";
    same(30000);
    // The primary monitor goes: the others go on, and still end it all.
    const int16_t phase3 = phaseOn(s, 3);
    platform.removeScreen(0);
    EXPECT_EQ(s.cycleScreens(), std::vector<int>{3});
    platform.advanceTo(40000);
    // The new screen's cycle began at 4000 and lasts 68000 ms, so it cannot have wrapped by 40000.
    // A smaller phase here would mean it was restarted.
    EXPECT_GE(phaseOn(s, 3), phase3);
    EXPECT_FALSE(s.ended());
    s.keyDown(Session::On{3}, 'Q');
    EXPECT_TRUE(s.ended());
    EXPECT_EQ(platform.cursorCount, 0);
}

// Every tick of every cycle from now until `until`, by screen: when it came and the step it
// took its cycle to.
struct Tick {
    int64_t at;
    int16_t phase;
    // Compares time and step together, so two equal lists mean the same steps at the same moments.
    bool operator==(const Tick&) const = default;
};
// Goes from one pending wake-up to the next instead of sampling, so the recorded times are exact.
// A wake-up that changes no phase, such as one that only draws a frame, records nothing. A
// pendingWake() below zero means nothing is scheduled and ends the loop.
std::map<int, std::vector<Tick>> ticksUntil(HeadlessPlatform& platform, Session& s, int64_t until) {
    std::map<int, std::vector<Tick>> ticks;
    std::map<int, int16_t> last;
    // Noting the phases first keeps a step taken before the call from being recorded as a tick.
    for (int id : s.cycleScreens()) last[id] = phaseOn(s, id);
    for (int64_t next = platform.pendingWake(); next >= 0 && next <= until; next = platform.pendingWake()) {
        platform.advanceTo(next);
        for (int id : s.cycleScreens())
            if (const int16_t phase = phaseOn(s, id); !last.count(id) || last[id] != phase) {
                ticks[id].push_back({next, phase});
                last[id] = phase;
            }
    }
    // The last wake-up may come before `until`; this brings the clock there, so frames read by the
    // caller belong to that time.
    platform.advanceTo(until);
    return ticks;
}

TEST(Screens, AMonitorThatComesLaterIsStaggeredAgainstTheOthers) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 100, 60);
    struct Case {
        const char* speed;
        std::vector<Monitor> others;  // at the start
        int64_t addedAt;
        int64_t apart;  // the least time between one of its ticks and one of the others'
    };
    const Case cases[] = {
        {"1", {{1, 1024, 768, 15}}, 1100, 1000},  // during the first transition
        {"0", {}, 25000, 1000},                   // beside the primary cycle alone
        {"2", {{1, 640, 480, 15}, {2, 640, 480, 15}}, 7000, 333},  // three grids already
        {"1", {{1, 640, 480, 15}}, 200000, 1000},  // long after the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", " << c.others.size() + 1 << " screens, added at "
                                        << c.addedAt);
        HeadlessPlatform::Options o = monitors(dir, "each", c.others);
        o.speedForThisRun = c.speed;
        HeadlessPlatform platform(o, ProgramEvents());
        Session& s = platform.start();
        platform.advanceTo(c.addedAt);
        platform.addScreen({9, 640, 480, 15});
        // 118000 ms is the length of a cycle at speed 0, the longest used here, so the span covers
        // at least two cycles in every case.
        const auto ticks = ticksUntil(platform, s, c.addedAt + 2 * 118000);
        ASSERT_TRUE(ticks.count(9));
        const std::vector<Tick>& mine = ticks.at(9);
        EXPECT_EQ(mine.front().phase, 1);
        // A screen that joins waits at least the 1000 ms that a session waits before its first
        // tick, then up to 2000 more for a free place. Added at 1100 beside ticks at 1000 and
        // 3000, it must start from 4000 on and before 4100.
        EXPECT_GE(mine.front().at, c.addedAt + 1000);
        EXPECT_LT(mine.front().at, c.addedAt + 1000 + 2000) << "started more than a step of the grid late";
        EXPECT_GT(mine.size(), 20u);
        int64_t closest = INT64_MAX;
        for (const auto& [id, theirs] : ticks) {
            if (id == 9) continue;
            EXPECT_GT(theirs.size(), 20u) << "screen " << id << " stopped";
            // Every tick is held against every tick of the others, not just the first ones, so
            // cycles that drift together later are caught too.
            for (const Tick& a : mine)
                for (const Tick& b : theirs) closest = std::min(closest, std::abs(a.at - b.at));
        }
        EXPECT_GE(closest, c.apart);
    }
}

TEST(Screens, AMonitorThatComesInStepJoinsTheOthersNextCycle) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 100, 60);
    struct Case {
        const char* speed;
        int64_t addedAt;
        int64_t joinsAt;  // the primary cycle's next first step
    };
    // A cycle starts at 1000 and then after each full length: 1000 + 68000 = 69000 at speed 1,
    // 1000 + 118000 = 119000 at speed 0. A monitor added at 500 is in time for the first start;
    // one added exactly at 1000 has missed it and waits a whole cycle.
    const Case cases[] = {
        {"1", 20000, 69000},
        {"2", 500, 1000},  // before any cycle began
        {"0", 1000, 119000},  // at the very tick that began the others'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", added at " << c.addedAt);
        HeadlessPlatform::Options o = monitors(dir, "each-in-step", {{1, 800, 600, 15}});
        o.speedForThisRun = c.speed;
        HeadlessPlatform platform(o, ProgramEvents());
        Session& s = platform.start();
        platform.advanceTo(c.addedAt);
        platform.addScreen({9, 800, 600, 15});
        const int64_t until = c.joinsAt + 2 * 118000;
        auto ticks = ticksUntil(platform, s, until);
        ASSERT_TRUE(ticks.count(9));
        EXPECT_EQ(ticks.at(9).front(), (Tick{c.joinsAt, 1})) << "joined at " << ticks.at(9).front().at;
        // The primary screen's ticks from before the join have no counterpart on the new one. With
        // them dropped, the two lists must match tick for tick.
        std::erase_if(ticks.at(0), [&](const Tick& t) { return t.at < c.joinsAt; });
        EXPECT_EQ(ticks.at(9), ticks.at(0));
        EXPECT_EQ(ticks.at(1).back(), ticks.at(0).back());
        EXPECT_TRUE(s.frameOn(9)->pixels == s.frame().pixels);
    }
}

// The primary monitor gone, its cycle ends: no tick and no wake-up for it, the others go
// on, and a monitor that comes when none is left gets a cycle of its own.
TEST(Screens, ThePrimaryMonitorGoneEndsItsCycleButNotTheSaver) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 100, 60);
    HeadlessPlatform platform(monitors(dir, "each", {{1, 1024, 768, 15}}), ProgramEvents());
    Session& s = platform.start();
    platform.advanceTo(5000);
    const int16_t primaryPhase = phaseOn(s, 0);
    platform.removeScreen(0);
    ASSERT_EQ(s.cycleScreens(), std::vector<int>{1});
    const auto ticks = ticksUntil(platform, s, 80000);
    // Read through form1(s), not phaseOn(): screen 0 is no longer among the cycles, but the
    // session still holds its program, whose step must stand still.
    EXPECT_EQ(form1(s).Phase, primaryPhase) << "the cycle of the monitor gone went on";
    EXPECT_GT(ticks.at(1).size(), 10u);
    platform.removeScreen(1);
    EXPECT_TRUE(s.cycleScreens().empty());
    EXPECT_EQ(platform.pendingWake(), -1) << "a cycle drawn nowhere still wakes the saver";
    EXPECT_FALSE(s.ended());
    // Having no monitor left is not an end: the pointer stays hidden, and the later arrival must
    // not hide it a second time.
    EXPECT_EQ(platform.cursorCount, -1);
    platform.advanceTo(200000);
    platform.addScreen({5, 640, 480, 15});
    ASSERT_EQ(s.cycleScreens(), std::vector<int>{5});
    // 1000 ms after it was added, the wait before a first tick, with no other cycle to keep clear
    // of.
    platform.advanceTo(201000);
    EXPECT_EQ(phaseOn(s, 5), 1) << "the monitor that came has no cycle";
    EXPECT_EQ(platform.cursorCalls, 1);
    s.keyDown('Q');  // a key reaches the saver wherever its monitors are
    EXPECT_TRUE(s.ended());
    EXPECT_EQ(platform.cursorCount, 0);
}

TEST(Screens, OneCycleUnlessAskedOrInAPreview) {
    TempDir dir;
    const std::string folder = (dir / "photos").string();
    std::filesystem::create_directory(folder);
    struct Case {
        const char* screens;   // for this run
        std::string ini;       // the settings file
        std::string pictures;  // for this run
        double displayScale;
        size_t cycles;         // on the three monitors, before a fourth comes
    };
    // The choice for this run wins over Screens= in the settings file, which wins over the
    // default: every monitor when a pictures folder is named, in the settings or for this run,
    // otherwise the primary one. A display scale of 0.25 makes a preview, which keeps to one cycle
    // even when "each" is asked for.
    const Case cases[] = {
        {"", "1\r\n", "", 1, 1},
        {"primary", "1\r\nScreens=each\r\n", "", 1, 1},
        {"", "1\r\nScreens=each\r\n", "", 1, 3},
        {"", "1\r\nPictures=" + folder + "\r\n", "", 1, 3},
        {"", "1\r\nPictures=" + folder + "\r\nScreens=primary\r\n", "", 1, 1},
        {"", "1\r\n", folder, 1, 3},  // a folder for this run only
        {"", "1\r\nScreens=primary\r\n", folder, 1, 1},
        {"each", "1\r\n", "", 0.25, 1},
        {"each", "1\r\n", "", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.screens << "' " << c.ini << " '" << c.pictures << "' at "
                                        << c.displayScale);
        // Every case writes the same directory again, so its settings must be in place before the
        // platform starts.
        writePictureSet(dir, 120, 80, 100, 60, c.ini.c_str());
        HeadlessPlatform::Options o = monitors(dir, c.screens, kThree);
        o.picturesForThisRun = c.pictures;
        o.displayScale = c.displayScale;
        HeadlessPlatform platform(o, ProgramEvents());
        Session& s = platform.start();
        platform.addScreen({4, 640, 480, 15});
        // The fourth monitor gets a cycle only where the others have theirs: 3 becomes 4, while 1
        // stays 1 and no extra window opens.
        EXPECT_EQ(s.cycleScreens().size(), c.cycles + (c.cycles > 1 ? 1 : 0));
        EXPECT_EQ(platform.screenWindows.empty(), c.cycles == 1);
        platform.advanceTo(5000);
        EXPECT_EQ(platform.cursorCalls, 1);
    }
}

}  // namespace
}  // namespace zp::test
