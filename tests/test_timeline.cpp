// The animation cycle over whole cycles at each pace, and the completion handlers.
#include <gtest/gtest.h>

#include "animation/animation_events.h"
#include "tests/fixture.h"

namespace zp::test {
namespace {

// What is on the screen: visibility and held picture of the centre, the cells and the mask.
struct Scene {
    int16_t phase;
    bool centre, cells[4], mask;
};

// Control 0 is the centre and controls 1 to 4 are the cells, so cells[i] holds the flag of
// FXImage[i + 1]. Only the Visible flags are read, not pixels, so a control still fading in
// already counts as shown.
Scene sceneOf(Form1& f) {
    return {f.Phase, f.FXImage[0].Visible(),
            {f.FXImage[1].Visible(), f.FXImage[2].Visible(), f.FXImage[3].Visible(), f.FXImage[4].Visible()},
            f.FXImage_Mask.Visible()};
}

// Names only what is visible, for example "phase 7 cell1 cell2", so that a failed comparison
// prints two readable scenes.
std::string describe(const Scene& s) {
    std::string out = "phase " + std::to_string(s.phase) + (s.centre ? " centre" : "");
    for (int i = 0; i < 4; ++i) if (s.cells[i]) out += " cell" + std::to_string(i + 1);
    return out + (s.mask ? " mask" : "");
}

// Times of the steps of one cycle from its step 1, for a pace T.
std::vector<int64_t> stepOffsets(int64_t T) {
    // Indexed by step number: entry n is the wait between step n and step n + 1. Entry 0 is a
    // filler, as steps count from 1. The pace T follows steps 1, 5, 7, 9 and 11, the others are
    // followed by 2000 ms.
    const int64_t delayAfter[15] = {0, T, 2000, 2000, 2000, T, 2000, T, 2000, T, 2000, T, 2000, 2000, 2000};
    std::vector<int64_t> at(15, 0);
    // A running sum with step 1 at 0. For T = 6000, step 2 is at 6000, step 3 at 8000, step 4 at
    // 10000 and step 5 at 12000.
    for (int step = 2; step <= 14; ++step) at[step] = at[step - 1] + delayAfter[step - 1];
    return at;
}

TEST(Timeline, EveryStepComesAtItsTimeAtEachPaceForThreeCycles) {
    struct Case { const char* ini; int64_t T; int64_t cycle; };
    const Case cases[] = {{"0\r\n", 20000, 118000}, {"1\r\n", 10000, 68000}, {"2\r\n", 6000, 48000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        TempDir dir;
        writePictureSet(dir, 120, 80, 60, 40, c.ini);
        Saver s(dir);
        const auto at = stepOffsets(c.T);
        // Ties the table to the cycle length written out above: five paces and nine pauses of
        // 2000, so 5 * 6000 + 18000 = 48000. The last 2000 is the wait from step 14 to the next
        // step 1.
        ASSERT_EQ(at[14] + 2000, c.cycle);
        for (int cycle = 0; cycle < 3; ++cycle) {
            // The first step comes 1000 ms after the start, and each later cycle begins exactly
            // one cycle length on, so any drift would show by the third.
            const int64_t origin = 1000 + cycle * c.cycle;
            for (int step = 1; step <= 14; ++step) {
                const int64_t t = origin + at[step];
                // One millisecond early the phase must still be the previous one. Before step 1
                // that is 0, both at start-up and after a finished cycle.
                s.platform.advanceTo(t - 1);
                ASSERT_EQ(s.form().Phase, step - 1) << "cycle " << cycle << " before step " << step;
                s.platform.advanceTo(t);
                // Step 14 ends the cycle by putting the phase back to 0, so 14 itself is never
                // seen here.
                ASSERT_EQ(s.form().Phase, step == 14 ? 0 : step) << "cycle " << cycle << " step " << step;
            }
        }
        EXPECT_FALSE(s.platform.ended);
    }
}

TEST(Timeline, TheViewerSeesTheCycleInOrder) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 60, 40, "2\r\n");  // T = 6000
    Saver s(dir);
    const auto at = stepOffsets(6000);
    // Sampled 1900 ms after each step, when every transition has ended.
    const Scene expected[] = {
        {1, true, {false, false, false, false}, false},
        {2, true, {false, false, false, false}, false},
        {3, false, {false, false, false, false}, false},  // hidden once picture 5 is complete
        {4, false, {false, false, false, false}, false},
        {5, false, {true, false, false, false}, false},
        {6, false, {true, false, false, false}, false},
        {7, false, {true, true, false, false}, false},
        {8, false, {true, true, false, false}, false},
        {9, false, {true, true, true, false}, false},
        {10, false, {true, true, true, false}, false},
        {11, false, {true, true, true, true}, false},
        {12, false, {true, true, true, true}, false},
        {13, false, {false, false, false, false}, true},  // the mask alone, cells hidden under it
        {0, false, {false, false, false, false}, true},
    };
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (int step = 1; step <= 14; ++step) {
            // The shortest wait between steps is 2000 ms, so 1900 ms after a step still lies
            // before the next one.
            s.platform.advanceTo(1000 + cycle * 48000 + at[step] + 1900);
            const Scene got = sceneOf(s.form());
            EXPECT_EQ(describe(got), describe(expected[step - 1])) << "cycle " << cycle << " step " << step;
        }
    }
    // The hidden controls keep their pictures for the next cycle.
    EXPECT_EQ(s.form().FXImage[0].Picture(), s.form().PicBuf[5].Picture());
    // Buffers 1 to 4 belong to the cells of the same number; the centre, checked above, ends the
    // cycle on buffer 5 instead.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(s.form().FXImage[i].Picture(), s.form().PicBuf[i].Picture());
}

TEST(Timeline, RightAfterStartUpNothingIsOnTheScreen) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 60, 40);
    Saver s(dir);
    // The last millisecond before step 1, which comes at 1000.
    s.platform.advanceTo(999);
    const Image& f = s.session.frame();
    // Masks off the top byte, so only the three colour bytes have to be zero, which is black.
    for (uint32_t p : f.pixels) ASSERT_EQ(p & 0xFFFFFF, 0u);
    EXPECT_EQ(s.form().Phase, 0);
}

TEST(Timeline, EachTransitionEndsWithinItsBoundsSoStepThreeCompletesBeforeStepFour) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 60, 40, "2\r\n");
    Saver s(dir);
    s.platform.advanceTo(1000);
    ASSERT_TRUE(s.form().FXImage[0].transitioning());
    // transitionEnd is a point on the platform's clock, so the time of the step is taken off to
    // get a duration.
    const int64_t centre = s.form().FXImage[0].transitionEnd() - 1000;
    EXPECT_GE(centre, 300);
    EXPECT_LE(centre, 1500);
    s.platform.advanceTo(9000);  // step 3
    // Step 4 comes at 11000. A transition ending later would report its completion in phase 4,
    // where the handler leaves the centre visible.
    EXPECT_LT(s.form().FXImage[0].transitionEnd(), 11000);
    s.platform.advanceTo(13000);  // step 5
    const int64_t cell = s.form().FXImage[1].transitionEnd() - 13000;
    EXPECT_GE(cell, 300);
    EXPECT_LE(cell, 1500);
}

TEST(CompletionHandlers, TheCentreGoesOnlyAfterItsSecondPictureInStepThree) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 60, 40);
    Saver s(dir);
    Program& p = s.session;
    s.platform.advanceTo(1000);
    // A completion at any other phase, or from a cell, changes nothing.
    for (int16_t phase : {1, 2, 4, 5}) {
        // The phase is set by hand and the clock stands still, so no timer tick can change it
        // between here and the check.
        form1(p).Phase = phase;
        FXImage_TransitionDone(p, 0);
        EXPECT_TRUE(form1(p).FXImage[0].Visible()) << "phase " << phase;
    }
    // The cell is shown by hand first, otherwise a handler that wrongly hid it would go unnoticed.
    form1(p).FXImage[1].setVisible(true);
    form1(p).Phase = 3;
    for (int16_t i = 1; i <= 4; ++i) FXImage_TransitionDone(p, i);
    EXPECT_TRUE(form1(p).FXImage[0].Visible());
    EXPECT_TRUE(form1(p).FXImage[1].Visible());
    FXImage_TransitionDone(p, 0);
    EXPECT_FALSE(form1(p).FXImage[0].Visible());
}

TEST(CompletionHandlers, ALateStepThreeCompletionLeavesTheCentreUntilTheNextCycle) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 60, 40, "2\r\n");
    Saver s(dir);
    auto& f = s.form();
    Program& p = s.session;
    // With T = 6000, step 4 comes at 1000 + 6000 + 2000 + 2000.
    s.platform.advanceTo(11000);  // step 4
    ASSERT_EQ(f.Phase, 4);
    // The state a completion arriving after step 4 finds: the centre still shown with picture 5.
    f.FXImage[0].setVisible(true);
    FXImage_TransitionDone(p, 0);
    EXPECT_TRUE(f.FXImage[0].Visible());
    EXPECT_EQ(f.FXImage[0].Picture(), f.PicBuf[5].Picture());
    // The last millisecond before the second cycle: no step from 5 to 14 hides the centre either.
    s.platform.advanceTo(1000 + 48000 - 1);
    EXPECT_TRUE(f.FXImage[0].Visible());
    // The next cycle's step 1 shows it again and gives it picture 0.
    s.platform.advanceTo(1000 + 48000);
    EXPECT_TRUE(f.FXImage[0].Visible());
    EXPECT_EQ(f.FXImage[0].Picture(), f.PicBuf[0].Picture());
}

TEST(CompletionHandlers, TheMaskHidesEveryCellWhateverThePhase) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 60, 40);
    Saver s(dir);
    Program& p = s.session;
    for (int16_t phase : {0, 3, 7, 13}) {
        form1(p).Phase = phase;
        // Two cells are shown and two left hidden, so the check covers both hiding a cell and
        // leaving a hidden one alone.
        form1(p).FXImage[2].setVisible(true);
        form1(p).FXImage[4].setVisible(true);
        FXImage_Mask_TransitionDone(p);
        for (int i = 1; i <= 4; ++i) EXPECT_FALSE(form1(p).FXImage[i].Visible()) << "phase " << phase;
        EXPECT_EQ(form1(p).Phase, phase);
    }
}

TEST(Sequencer, AnyPhaseWithoutAStepOfItsOwnOnlyArmsTwoSeconds) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 60, 40);
    Saver s(dir);
    Program& p = s.session;
    // The handler adds one before it chooses, so these run steps 2, 4 and 6, then 15, 21 and -4,
    // which lie outside the cycle.
    for (int16_t before : {1, 3, 5, 14, 20, -5}) {
        form1(p).Phase = before;
        // An interval the program is not expected to set, so finding PauseInterval afterwards
        // proves that the tick wrote it.
        form1(p).Timer1.setInterval(777);
        Timer1_Timer(p);
        EXPECT_EQ(form1(p).Phase, before + 1);
        EXPECT_EQ(form1(p).Timer1.Interval(), PauseInterval);
    }
}

TEST(Sequencer, TheSlowPaceReachesTheTimerUnchanged) {
    TempDir dir;
    writePictureSet(dir, 120, 80, 60, 40, "0\r\n");
    Saver s(dir);
    s.platform.advanceTo(1000);
    EXPECT_EQ(s.form().Timer1.Interval(), 20000);
    // The due time is absolute: the tick at 1000 plus the 20000 interval.
    EXPECT_EQ(*s.form().Timer1.due(), 21000);
}

}  // namespace
}  // namespace zp::test
