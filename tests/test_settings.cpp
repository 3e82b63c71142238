// The settings file and the settings dialog, driven through focus and clicks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>

#include "settings/form2_events.h"
#include "settings/speed_file.h"
#include "tests/fixture.h"

namespace zp::test {
namespace {

namespace fs = std::filesystem;

// Checks how a speed gets from the dialog into the settings file, and how the dialog is laid out.
// The SpeedFile tests call WriteSpeedCode on temporary files; it returns an empty string on
// success and the reason on failure. The DialogTest cases start a Saver with "/c", pass focus and
// clicks to its session, then read the result from the recorded platform state and the file. The
// description tests compare coordinates from Form2_Description with one another and with fixed
// numbers. Control ids double as indexes into its controls, so reordering those affects both
// groups.
TEST(SpeedFile, WritesTheDigitAndALineEndWhateverWasThere) {
    TempDir dir;
    const std::string path = (dir / "Z_Palto.ini").string();
    struct Case { std::string before, code, after; };
    // Spaces around the code are dropped, so "  0  " is stored as "0". The long old content shows
    // that a shorter write leaves no tail behind.
    const Case cases[] = {
        {"", " 2", "2\r\n"}, {"0\r\n", "0", "0\r\n"}, {"20000 and a long tail\r\nmore\r\n", " 1", "1\r\n"},
        {"x", "  0  ", "0\r\n"},
    };
    for (const auto& c : cases) {
        // An empty `before` creates nothing, so the first case writes where no file exists yet.
        if (!c.before.empty()) writeFile(path, c.before);
        EXPECT_EQ(WriteSpeedCode(path, c.code), "");
        EXPECT_EQ(readFile(path), c.after);
    }
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(SpeedFile, AWriteThroughALinkReplacesItsTargetAndKeepsTheMode) {
    // The settings kept elsewhere and linked to (relative and absolute, through two links),
    // private (0600) or shared (0644): the target gets the new digit with its mode, in its
    // own directory; the links stay links.
    struct Case { const char* name; std::vector<std::string> links; mode_t mode; };
    // Each entry in `links` is the target text of one symlink, the first belonging to
    // program/Z_Palto.ini. "ABS" is replaced below by the real path, which is not known until the
    // temporary directory exists.
    const Case cases[] = {
        {"plain file", {}, 0600},
        {"relative link", {"../real/Z_Palto.ini"}, 0600},
        {"absolute link", {"ABS"}, 0644},
        {"link to a link", {"second.ini", "../real/Z_Palto.ini"}, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directories(dir / "real");
        fs::create_directories(dir / "program");
        const fs::path real = dir / "real" / "Z_Palto.ini";
        writeFile(real.string(), "0\r\n");
        ::chmod(real.c_str(), c.mode);
        const fs::path name = c.links.empty() ? real : dir / "program" / "Z_Palto.ini";
        if (c.links.size() == 1) fs::create_symlink(c.links[0] == "ABS" ? real : fs::path(c.links[0]), name);
        // Builds program/Z_Palto.ini -> second.ini -> ../real/Z_Palto.ini. A relative target is
        // resolved from the directory holding the link, so both links have to be in program.
        if (c.links.size() == 2) {
            fs::create_symlink(c.links[0], name);
            fs::create_symlink(c.links[1], dir / "program" / c.links[0]);
        }
        EXPECT_EQ(WriteSpeedCode(name.string(), "2"), "");
        EXPECT_EQ(readFile(real.string()), "2\r\n");
        // symlink_status looks at the link itself, not its target. A rename over the link's own
        // name would leave a plain file there and fail this check.
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(name)), !c.links.empty());
        struct stat st {};
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        // The mask removes the file type bits and keeps the permissions. A 0600 case catches a
        // replacement that became readable to others, the 0644 case one that became private.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        // Nothing left behind in either directory.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
    }
}

TEST(SpeedFile, AFailedWriteSaysWhyAndLeavesTheOldFileWhole) {
    TempDir dir;
    // The settings file's place is a directory: the rename cannot replace it.
    fs::create_directory(dir / "Z_Palto.ini");
    EXPECT_NE(WriteSpeedCode((dir / "Z_Palto.ini").string(), " 2"), "");
    EXPECT_TRUE(fs::is_directory(dir / "Z_Palto.ini"));
    // A directory that does not exist.
    EXPECT_NE(WriteSpeedCode((dir / "missing" / "Z_Palto.ini").string(), " 2"), "");
    // A read-only file keeps its content.
    writeFile(dir / "ro.ini", "0\r\n");
    ::chmod((dir / "ro.ini").c_str(), 0444);
    // Renaming over a file needs write permission on the directory only, which this one grants.
    // The refusal must therefore come from the file's own mode, not from the rename.
    EXPECT_EQ(WriteSpeedCode((dir / "ro.ini").string(), " 2"), "Permission denied");
    EXPECT_EQ(readFile(dir / "ro.ini"), "0\r\n");
    // The two entries are the directory Z_Palto.ini and ro.ini: "missing" was not created, and no
    // temporary file remained after the failures.
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir.path())) { (void)e; ++entries; }
    EXPECT_EQ(entries, 2);
}

// The dialog's control ids, by the description's order.
constexpr int kOK = 0, kCancel = 1, kSlow = 3, kNormal = 4, kFast = 5;

struct DialogTest : ::testing::Test {
    TempDir dir;
    fs::path ini() const { return dir / "Z_Palto.ini"; }
    // Without content the file is left as it is, present or absent; it is not removed. Tests rely
    // on this to prepare a read-only file first, and loops must remove the previous case's file
    // themselves.
    std::unique_ptr<Saver> open(const std::optional<std::string>& content) {
        if (content) writeFile(ini(), *content);
        return std::make_unique<Saver>(dir, "/c");
    }
    // Returns the checked option's id, or -1 when none is checked. A second checked option fails
    // the test here, because `found` is no longer -1 by then.
    static int checkedOption(Saver& s) {
        int found = -1;
        for (int id : {kSlow, kNormal, kFast})
            if (s.platform.dialogChecked[id]) { EXPECT_EQ(found, -1) << "two options checked"; found = id; }
        return found;
    }
};

TEST_F(DialogTest, OpensWithTheStoredSpeedSelectedAndFocused) {
    struct Case { std::optional<std::string> content; int option; const char* code; };
    // The first character alone decides: " 0" starts with a space and so opens as normal, like
    // "9", "a", an empty file and no file. SpeedCode holds the digit with a leading space, which
    // the write drops again.
    const Case cases[] = {
        {"0\r\n", kSlow, " 0"}, {"1\r\n", kNormal, " 1"}, {"2\r\n", kFast, " 2"}, {"2", kFast, " 2"},
        {"9", kNormal, " 1"}, {" 0", kNormal, " 1"}, {"a", kNormal, " 1"}, {"", kNormal, " 1"},
        {std::nullopt, kNormal, " 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.value_or("(no file)"));
        // All cases share one directory, so without this the last case would find the empty file
        // of the case before it.
        fs::remove(ini());
        auto s = open(c.content);
        ASSERT_TRUE(s->platform.dialog);
        EXPECT_EQ(s->platform.dialog->title, "MIRAVEX ﾎﾟﾙｶﾞ  設定");
        EXPECT_EQ(checkedOption(*s), c.option);
        EXPECT_EQ(s->platform.dialogFocus, c.option);
        EXPECT_EQ(s->dialog().SpeedCode, c.code);
        EXPECT_FALSE(s->platform.saverWindow);
        EXPECT_FALSE(s->platform.ended);
        // Opening reads, never writes.
        EXPECT_EQ(fs::exists(ini()), c.content.has_value());
        if (c.content) { EXPECT_EQ(readFile(ini()), *c.content); }
    }
}

TEST_F(DialogTest, OKWritesTheSelectedSpeedAndEnds) {
    struct Case { std::optional<std::string> content; std::vector<int> picks; std::string written; };
    // Picks are clicked in order and the last one counts: kSlow then kFast writes "2". With no
    // picks OK still writes, so "x1 odd", which opens as normal, is replaced by "1\r\n".
    const Case cases[] = {
        {"0\r\n", {}, "0\r\n"},
        {"1\r\n", {kSlow, kFast}, "2\r\n"},
        {"x1 odd", {}, "1\r\n"},
        {std::nullopt, {}, "1\r\n"},  // a fresh install: OK creates the file
        {"2\r\n", {kFast, kSlow}, "0\r\n"},
    };
    for (const auto& c : cases) {
        fs::remove(ini());
        auto s = open(c.content);
        for (int id : c.picks) s->session.dialogClicked(id);
        s->session.dialogClicked(kOK);
        EXPECT_TRUE(s->platform.ended);
        EXPECT_EQ(s->platform.exitStatus, 0);
        EXPECT_EQ(readFile(ini()), c.written);
        EXPECT_TRUE(s->platform.messages.empty());
    }
}

TEST_F(DialogTest, CancelAndTheCloseBoxLeaveTheFileByteForByte) {
    // Either content would change if it were saved: "2\r\n" to the slow speed clicked below, and
    // the odd text to a digit and a line end.
    for (const char* content : {"2\r\n", "weird \x01 content"}) {
        for (int way = 0; way < 2; ++way) {
            auto s = open(std::string(content));
            s->session.dialogClicked(kSlow);
            if (way == 0) s->session.dialogClicked(kCancel); else s->session.dialogClosing();
            EXPECT_TRUE(s->platform.ended);
            EXPECT_EQ(s->platform.exitStatus, 0);
            EXPECT_EQ(readFile(ini()), content);
        }
    }
    // With no file at the start, Cancel must not create one either.
    fs::remove(ini());
    auto s = open(std::nullopt);
    s->session.dialogClicked(kCancel);
    EXPECT_FALSE(fs::exists(ini()));
}

TEST_F(DialogTest, FocusSelectsAndClicksAndTheGroupKeepsOneSelection) {
    auto s = open(std::string("0\r\n"));
    // OK is not one of the options, so focus on it leaves the selection as it was.
    s->session.dialogFocused(kOK);
    EXPECT_EQ(s->dialog().SpeedCode, " 0");
    s->session.dialogFocused(kNormal);  // e.g. the Down arrow
    EXPECT_EQ(checkedOption(*s), kNormal);
    EXPECT_EQ(s->dialog().SpeedCode, " 1");
    s->session.dialogFocused(kFast);
    EXPECT_EQ(checkedOption(*s), kFast);
    EXPECT_EQ(s->dialog().SpeedCode, " 2");
    // The file gets the speed chosen by focus alone; no option was clicked in this test.
    s->session.dialogClicked(kOK);
    EXPECT_EQ(readFile(ini()), "2\r\n");
}

TEST_F(DialogTest, AFailedWriteShowsThePathAndTheReasonThenEnds) {
    writeFile(ini(), "0\r\n");
    ::chmod(ini().c_str(), 0444);
    // Passing nullopt keeps open from writing to the file that was just made read-only.
    auto s = open(std::nullopt);
    s->session.dialogClicked(kFast);
    s->session.dialogClicked(kOK);
    ASSERT_EQ(s->platform.messages.size(), 1u);
    EXPECT_NE(s->platform.messages[0].text.find(ini().string()), std::string::npos);
    EXPECT_NE(s->platform.messages[0].text.find("Permission denied"), std::string::npos);
    EXPECT_TRUE(s->platform.ended);
    // Status 1 tells a failed save from OK and Cancel, which end with 0. The dialog does not stay
    // open for a second try.
    EXPECT_EQ(s->platform.exitStatus, 1);
    EXPECT_EQ(readFile(ini()), "0\r\n");
}

// Clicks made while the message box shows wait for the OK handling to finish; it ends the
// program, so they are never handled (Cancel would have ended it as a success).
TEST_F(DialogTest, ReportsDuringTheMessageBoxWaitTheirTurn) {
    writeFile(ini(), "0\r\n");
    ::chmod(ini().c_str(), 0444);
    auto s = open(std::nullopt);
    int reports = 0;
    // Runs inside the handling of the OK click below, so these reports reach the session while it
    // is still busy with that click.
    s->platform.whileMessageBoxShows = [&] {
        ++reports;
        s->session.dialogClicked(kCancel);
        s->session.dialogClicked(kOK);
        s->session.dialogClosing();
        EXPECT_FALSE(s->platform.ended);
    };
    s->session.dialogClicked(kOK);
    // Had the queued OK been handled, its write would have failed as well and shown a second box,
    // running the callback again.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(s->platform.messages.size(), 1u);
    EXPECT_TRUE(s->platform.ended);
    EXPECT_EQ(s->platform.exitStatus, 1);
}

TEST(DialogDescription, FitsTogetherAndTabsInItsOrder) {
    const DialogDescription& d = Form2_Description();
    // The speed's controls first, then the pictures' group (its frame takes no focus).
    EXPECT_EQ(d.focusOrder(), (std::vector<int>{kOK, kCancel, kSlow, kNormal, kFast, 7, 8, 9, 10, 11, 12}));
    const ControlDescription& frame = d.controls[2];
    // Stops the test if index 2 is another control, since the comparisons below would then measure
    // the wrong rectangle.
    ASSERT_EQ(frame.name, "Frame1");
    EXPECT_LE(frame.left + frame.width, d.clientWidth);
    EXPECT_LE(frame.top + frame.height, d.clientHeight);
    // The comparisons are strict, so rectangles that only share an edge do not overlap. Both must
    // have the same container, because positions are counted from the container's corner.
    auto overlaps = [](const ControlDescription& a, const ControlDescription& b) {
        return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
    };
    for (int id : {kSlow, kNormal, kFast}) {
        const auto& o = d.controls[id];
        EXPECT_EQ(o.container, frame.id);
        // An option's position is relative to the frame, so it is held against the frame's size
        // and not the client area: for slow, 255 + 1890 = 2145, within 2445.
        EXPECT_LE(o.left + o.width, frame.width);
        EXPECT_LE(o.top + o.height, frame.height);
        for (int other : {kSlow, kNormal, kFast})
            if (other != id) { EXPECT_FALSE(overlaps(o, d.controls[other])); }
    }
    // The frame and the buttons lie directly on the dialog and share its coordinates. The frame
    // ends at 345 + 2445 = 2790, left of both buttons.
    EXPECT_FALSE(overlaps(frame, d.controls[kOK]));
    EXPECT_FALSE(overlaps(frame, d.controls[kCancel]));
    EXPECT_FALSE(overlaps(d.controls[kOK], d.controls[kCancel]));
    EXPECT_EQ(d.controls[kSlow].textColor, 0x000000u);
    EXPECT_EQ(d.controls[kNormal].textColor, kSysWindowText);
    // 5070 twips are 338 pixels at 96 dpi; the dialog grew only downwards, for the
    // pictures' group.
    EXPECT_EQ(twipsToPixels(d.clientWidth, 96), 338);
    EXPECT_EQ(d.clientLeft, 5070);
    EXPECT_EQ(d.clientTop, 3150);
    EXPECT_GT(d.clientHeight, 2550);
}

// The speed's controls as they were designed, whatever was added around them.
TEST(DialogDescription, TheSpeedsControlsKeepTheirPlacesSizesAndTexts) {
    // An index of -1 marks a control outside a numbered set, and a container of -1 one placed
    // directly on the dialog. The options have container 2, the id of Frame1.
    struct Designed { int id; const char* name; int index; ControlKind kind; const char* caption;
                      int left, top, width, height, container, tabIndex; };
    using K = ControlKind;
    const Designed designed[] = {
        {kOK, "cmd_OK", -1, K::PushButton, "OK", 3525, 360, 1440, 500, -1, 0},
        {kCancel, "cmd_Cancel", -1, K::PushButton, "Cancel", 3510, 1095, 1440, 500, -1, 1},
        {2, "Frame1", -1, K::Frame, "速さ", 345, 165, 2445, 2145, -1, 2},
        {kSlow, "opt_Speed", 0, K::OptionButton, "遅い", 255, 480, 1890, 300, 2, 3},
        {kNormal, "opt_Speed", 1, K::OptionButton, "普通", 255, 1005, 1785, 285, 2, 4},
        {kFast, "opt_Speed", 2, K::OptionButton, "早い", 255, 1505, 1695, 300, 2, 5},
    };
    const DialogDescription& d = Form2_Description();
    for (const Designed& w : designed) {
        SCOPED_TRACE(w.caption);
        // at() throws for an id outside the list, which fails the test instead of reading past the
        // end.
        const ControlDescription& c = d.controls.at(w.id);
        EXPECT_EQ(c.name, w.name);
        EXPECT_EQ(c.index, w.index);
        EXPECT_EQ(c.kind, w.kind);
        EXPECT_EQ(c.caption, w.caption);
        // The extra parentheses are needed: without them the preprocessor would split the macro's
        // arguments at the commas inside the braces.
        EXPECT_EQ((std::array{c.left, c.top, c.width, c.height}), (std::array{w.left, w.top, w.width, w.height}));
        EXPECT_EQ(c.container, w.container);
        EXPECT_EQ(c.tabIndex, w.tabIndex);
        EXPECT_TRUE(c.enabled);
        EXPECT_FALSE(c.cancel);
    }
}

// The pictures' group lies under the speed's frame and the buttons, inside the client area,
// and its controls inside it without overlapping.
TEST(DialogDescription, ThePicturesGroupFitsUnderTheSpeedsControls) {
    const DialogDescription& d = Form2_Description();
    const ControlDescription& group = d.controls.at(6);
    ASSERT_EQ(group.kind, ControlKind::Frame);
    // The speed's frame reaches lowest, to 165 + 2145 = 2310, so the group has to start below
    // that.
    for (int above : {kOK, kCancel, 2}) {
        const ControlDescription& a = d.controls[above];
        EXPECT_GT(group.top, a.top + a.height) << a.name;
    }
    EXPECT_LE(group.left + group.width, d.clientWidth);
    EXPECT_LE(group.top + group.height, d.clientHeight);
    std::vector<const ControlDescription*> inside;
    for (const ControlDescription& c : d.controls)
        if (c.container == group.id) inside.push_back(&c);
    // Checked before the loop, which would pass without testing anything if no control named this
    // group as its container.
    ASSERT_EQ(inside.size(), 6u);
    for (const ControlDescription* c : inside) {
        SCOPED_TRACE(c->name);
        EXPECT_GE(c->left, 0);
        EXPECT_LE(c->left + c->width, group.width);
        EXPECT_LE(c->top + c->height, group.height);
        // Only a read-only text may have an empty caption.
        EXPECT_FALSE(c->caption.empty() && c->kind != ControlKind::ReadOnlyText);
        for (const ControlDescription* o : inside)
            if (o != c) {
                EXPECT_FALSE(c->left < o->left + o->width && o->left < c->left + c->width && c->top < o->top + o->height &&
                             o->top < c->top + c->height) << o->name;
            }
    }
}

}  // namespace
}  // namespace zp::test
