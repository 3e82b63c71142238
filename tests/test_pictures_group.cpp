// The settings dialog's pictures group, through the session as the back ends drive it:
// what it shows of the file, the folder picker, the check boxes, the keys, disabled
// controls, and what OK writes.
#include <gtest/gtest.h>

#include "settings/pictures_group.h"
#include "tests/fixture.h"

namespace zp::test {
namespace {

namespace fs = std::filesystem;
using Key = DialogKey;

// The dialog's ids, by its description's order.
enum : int { kOK, kCancel, kFrame1, kSlow, kNormal, kFast, kFrame2, kText, kBrowse, kBundled, kCells, kFit, kEach };

struct PicturesGroup : ::testing::Test {
    TempDir dir;
    std::string photos = (dir / "photos").string(), holiday = (dir / "photos" / "holiday").string();
    fs::path ini() const { return dir / "Z_Palto.ini"; }
    PicturesGroup() { fs::create_directories(holiday); }
    std::unique_ptr<Saver> open(const std::string& content) {
        writeFile(ini(), content);
        return std::make_unique<Saver>(dir, "/c");
    }
    static std::array<bool, 3> checks(Saver& s) {
        return {s.platform.dialogChecked[kCells], s.platform.dialogChecked[kFit], s.platform.dialogChecked[kEach]};
    }
};

TEST_F(PicturesGroup, ShowsWhatTheFileHolds) {
    struct Case { std::string content, text; std::array<bool, 3> checks; };
    const Case cases[] = {
        {"1\r\n", "付属の画像", {false, false, false}},
        {"1\r\nFit=screen\r\nScreens=each\r\n", "付属の画像", {false, true, true}},
        {"1\r\nPictures=" + photos + "\r\n", photos, {false, false, true}},  // a folder's default: each screen
        {"1\r\nPictures=" + photos + "\r\nCells=whole\r\nScreens=primary\r\n", photos, {true, false, false}},
        {"1\r\nPictures=xscreensaver\r\n", "XScreenSaver の画像フォルダ", {false, false, true}},
        {"1\r\nPictures=photos\r\n", "付属の画像", {false, false, false}},  // not absolute: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        auto s = open(c.content);
        EXPECT_EQ(s->platform.dialogText[kText], c.text);
        EXPECT_EQ(checks(*s), c.checks);
        // The speed's option still has the focus.
        EXPECT_EQ(s->platform.dialogFocus, kNormal);
        EXPECT_EQ(readFile(ini()), c.content);
    }
}

TEST_F(PicturesGroup, TheFolderPickerChoosesAFolderAndTheBundledButtonGoesBack) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::optional<std::string>> picks;  // each a click on 参照..., nothing a cancel
        bool bundled;                                   // then a click on 付属の画像に戻す
        std::string text, written;
        std::vector<std::string> starts;                // where each picker opened
    };
    const Case cases[] = {
        {"a folder chosen", "2\r\n", {photos}, false, photos, "2\r\nPictures=" + photos + "\r\n", {""}},
        {"a cancelled picker changes nothing", "2\r\nPictures=" + photos + "\r\n", {std::nullopt}, false, photos,
         "2\r\nPictures=" + photos + "\r\n", {photos}},
        {"the picker opens where the last one chose", "0\r\n", {photos, holiday}, false, holiday,
         "0\r\nPictures=" + holiday + "\r\n", {"", photos}},
        {"back to the bundled pictures: the three bytes", "1\r\nPictures=" + photos + "\r\n", {}, true, "付属の画像",
         "1\r\n", {}},
        {"chosen, then back", "1\r\n", {photos}, true, "付属の画像", "1\r\n", {""}},
        {"a folder not there now opens the picker at the system's choice", "1\r\nPictures=/no/such/disk\r\n",
         {std::nullopt}, false, "/no/such/disk", "1\r\nPictures=/no/such/disk\r\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = open(c.content);
        size_t next = 0;
        s->platform.folderPicker = [&] { return c.picks.at(next++); };
        for (size_t i = 0; i < c.picks.size(); ++i) s->session.dialogClicked(kBrowse);
        if (c.bundled) s->session.dialogClicked(kBundled);
        EXPECT_EQ(s->platform.dialogText[kText], c.text);
        EXPECT_EQ(s->platform.folderPickerStarts, c.starts);
        EXPECT_FALSE(s->platform.ended);
        s->session.dialogClicked(kOK);
        EXPECT_EQ(readFile(ini()), c.written);
    }
}

TEST_F(PicturesGroup, CheckBoxesTurnOverAndOKWritesOnlyWhatDiffersFromTheDefault) {
    struct Case { const char* name; std::string content; std::vector<int> clicks; std::string written; };
    const std::string folder = "1\r\nPictures=" + photos + "\r\n";
    const Case cases[] = {
        {"cells whole and fitted", "1\r\n", {kCells, kFit}, "1\r\nCells=whole\r\nFit=screen\r\n"},
        {"twice is none", "1\r\n", {kCells, kCells, kFit, kFit}, "1\r\n"},
        {"every screen for the bundled set", "1\r\n", {kEach}, "1\r\nScreens=each\r\n"},
        {"and back: the default again", "1\r\n", {kEach, kEach}, "1\r\n"},
        {"only the primary screen for a folder", folder, {kEach}, folder + "Screens=primary\r\n"},
        {"an explicit choice that the default says too goes", "1\r\nScreens=primary\r\n", {kEach, kEach}, "1\r\n"},
        {"turned off", "1\r\nCells=whole\r\nFit=screen\r\n", {kCells, kFit}, "1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = open(c.content);
        for (int id : c.clicks) s->session.dialogClicked(id);
        s->session.dialogClicked(kOK);
        EXPECT_EQ(readFile(ini()), c.written);
    }
    // Cancel after changing everything leaves the file.
    auto s = open(folder);
    s->platform.folderPicker = [&] { return std::optional(holiday); };
    for (int id : {kBrowse, kCells, kFit, kEach, kBundled}) s->session.dialogClicked(id);
    s->session.dialogClicked(kCancel);
    EXPECT_TRUE(s->platform.ended);
    EXPECT_EQ(readFile(ini()), folder);
}

TEST_F(PicturesGroup, TheKeyboardReachesEveryControlAfterTheSpeeds) {
    auto s = open("0\r\n");
    s->platform.folderPicker = [&] { return std::optional(photos); };
    // Tab from the speed's options walks the group in order, then comes round to OK.
    std::vector<std::optional<int>> walked;
    for (int i = 0; i < 7; ++i) {
        s->session.dialogKey(Key::Tab);
        walked.push_back(s->platform.dialogFocus);
    }
    EXPECT_EQ(walked, (std::vector<std::optional<int>>{kText, kBrowse, kBundled, kCells, kFit, kEach, kOK}));
    // Shift+Tab back to the browse button; Enter opens the picker, Space turns a check over,
    // Enter on a check box and the arrows on the text do nothing.
    for (int i = 0; i < 5; ++i) s->session.dialogKey(Key::BackTab);
    EXPECT_EQ(s->platform.dialogFocus, kBrowse);
    s->session.dialogKey(Key::Enter);
    EXPECT_EQ(s->platform.dialogText[kText], photos);
    s->session.dialogKey(Key::Tab);
    s->session.dialogKey(Key::Tab);
    s->session.dialogKey(Key::Space);
    s->session.dialogKey(Key::Tab);
    s->session.dialogKey(Key::Enter);
    for (int i = 0; i < 4; ++i) s->session.dialogKey(Key::BackTab);
    s->session.dialogKey(Key::Left);
    EXPECT_EQ(s->platform.dialogFocus, kText);
    EXPECT_EQ(checks(*s), (std::array{true, false, true}));
    EXPECT_EQ(s->dialog().SpeedCode, " 0");
    s->session.dialogKey(Key::BackTab);
    s->session.dialogKey(Key::BackTab);
    s->session.dialogKey(Key::BackTab);
    EXPECT_EQ(s->platform.dialogFocus, kOK);
    s->session.dialogKey(Key::Space);
    EXPECT_EQ(readFile(ini()), "0\r\nPictures=" + photos + "\r\nCells=whole\r\n");
}

// A setting the program locks stays shown but cannot be changed.
TEST_F(PicturesGroup, ADisabledControlTakesNoFocusNoClickAndNoTabStop) {
    auto s = open("1\r\n");
    Form2& d = s->dialog();
    s->platform.folderPicker = [&] { return std::optional(photos); };
    // Disabled while it has the focus: the focus goes on to the next stop.
    s->session.dialogFocused(kBrowse);
    d.cmd_Browse.SetEnabled(false);
    EXPECT_EQ(s->platform.dialogEnabled[kBrowse], false);
    EXPECT_FALSE(d.cmd_Browse.Enabled());
    EXPECT_EQ(s->platform.dialogFocus, kBundled);
    d.chk_FitBundled.SetEnabled(false);
    // Neither a click, nor a focus report, nor the program's SetFocus reaches them.
    s->session.dialogClicked(kBrowse);
    s->session.dialogClicked(kFit);
    EXPECT_TRUE(s->platform.folderPickerStarts.empty());
    EXPECT_FALSE(d.chk_FitBundled.Value());
    s->session.dialogFocused(kFit);
    d.chk_FitBundled.SetFocus();
    EXPECT_EQ(s->session.focusedControl(), kBundled);
    // Tab passes over them.
    std::vector<std::optional<int>> walked;
    for (int i = 0; i < 3; ++i) {
        s->session.dialogKey(Key::Tab);
        walked.push_back(s->platform.dialogFocus);
    }
    EXPECT_EQ(walked, (std::vector<std::optional<int>>{kCells, kEach, kOK}));
    // Enabled again, it takes part again.
    d.cmd_Browse.SetEnabled(true);
    EXPECT_EQ(s->platform.dialogEnabled[kBrowse], true);
    s->session.dialogClicked(kBrowse);
    EXPECT_EQ(s->platform.dialogText[kText], photos);
    s->session.dialogClicked(kOK);
    EXPECT_EQ(readFile(ini()), "1\r\nPictures=" + photos + "\r\n");
}

// Clicks made while the picker shows wait until it has answered, as for the message box.
TEST_F(PicturesGroup, ReportsWhileThePickerShowsWaitTheirTurn) {
    auto s = open("2\r\n");
    s->platform.folderPicker = [&] {
        s->session.dialogClicked(kOK);
        s->session.dialogClicked(kCancel);
        EXPECT_FALSE(s->platform.ended);
        return std::optional(photos);
    };
    s->session.dialogClicked(kBrowse);
    EXPECT_TRUE(s->platform.ended);
    EXPECT_EQ(s->platform.exitStatus, 0);
    EXPECT_EQ(readFile(ini()), "2\r\nPictures=" + photos + "\r\n");
}

}  // namespace
}  // namespace zp::test
