// The dialog's keyboard: tab stops, option groups, arrows, Enter, Space and Esc, on a small
// dialog of two groups, and on the settings dialog through the session.
#include <gtest/gtest.h>

#include "tests/fixture.h"
#include "ui/dialog_keyboard.h"

namespace zp::test {
namespace {

namespace fs = std::filesystem;
using K = ControlKind;
using Key = DialogKey;
using Answer = DialogKeyboard::Answer;

// Ids by position: two buttons, a frame holding options a, b and c, and two options x and y
// straight on the client area (a group of their own). The tab indices put the buttons last.
enum : int { kGo, kStop, kFrame, kA, kB, kC, kX, kY, kCount };

// Builds the dialog both keyboard tests start from. A container of -1 stands for the client area,
// while a, b and c name the frame's id as theirs, which is what splits the five options into two
// groups.
DialogDescription twoGroups(bool withCancel) {
    DialogDescription d;
    auto add = [&](int id, K kind, int container, int tabIndex) {
        ControlDescription c;
        c.id = id;
        c.kind = kind;
        c.container = container;
        c.tabIndex = tabIndex;
        d.controls.push_back(c);
    };
    // The calls follow the enum's order, so each id is also its position in controls. The indexing
    // by kStop below and the flags from checkedOnly rely on that; a call moved out of order would
    // mark or check the wrong control.
    add(kGo, K::PushButton, -1, 6);
    add(kStop, K::PushButton, -1, 7);
    add(kFrame, K::Frame, -1, 0);
    add(kA, K::OptionButton, kFrame, 1);
    add(kB, K::OptionButton, kFrame, 2);
    add(kC, K::OptionButton, kFrame, 3);
    add(kX, K::OptionButton, -1, 4);
    add(kY, K::OptionButton, -1, 5);
    d.controls[kStop].cancel = withCancel;
    return d;
}

// Gives one flag per control, not per option, so buttons and the frame have one too and it stays
// false. The ids index the vector without a bounds check and must lie below kCount.
std::vector<bool> checkedOnly(std::initializer_list<int> ids) {
    std::vector<bool> checked(kCount, false);
    for (int id : ids) checked[id] = true;
    return checked;
}

TEST(DialogKeyboard, TabStopsTakeEachGroupAtItsCheckedOption) {
    const DialogDescription d = twoGroups(false);
    const DialogKeyboard keys(d);
    // With nothing checked a group is entered at its first option. The stops then run by tab
    // index: a at 1, x at 4, the buttons at 6 and 7. The frame has index 0 but is no stop.
    EXPECT_EQ(keys.tabStops(checkedOnly({})), (std::vector<int>{kA, kX, kGo, kStop}));
    EXPECT_EQ(keys.tabStops(checkedOnly({kC, kY})), (std::vector<int>{kC, kY, kGo, kStop}));
    // Asking through a middle or last member still yields the whole group in order, the asked
    // option included.
    EXPECT_EQ(d.optionGroup(kB), (std::vector<int>{kA, kB, kC}));
    EXPECT_EQ(d.optionGroup(kY), (std::vector<int>{kX, kY}));
    EXPECT_TRUE(d.optionGroup(kGo).empty());
}

TEST(DialogKeyboard, KeysMoveTheFocusOrClick) {
    struct Case {
        const char* name;
        bool withCancel;
        Key key;
        std::optional<int> focused;
        std::initializer_list<int> checked;
        // Focus first, then click. An empty answer means the key changes nothing. The arrow rows
        // expect a focus and no click, so checking the option reached is not part of this answer.
        Answer answer;
    };
    // Serves as the absent focus, before the key and in the answer, and as the absent click.
    const std::optional<int> none;
    const Case cases[] = {
        {"Tab from the checked b leaves its group", false, Key::Tab, kB, {kB}, {kX, none}},
        {"Tab from an unchecked option counts as its group's stop", false, Key::Tab, kA, {kC}, {kX, none}},
        {"Tab enters the next group at its checked option", false, Key::Tab, kC, {kC, kY}, {kY, none}},
        {"Tab goes round from the last stop", false, Key::Tab, kStop, {kB}, {kB, none}},
        {"Shift+Tab goes back round", false, Key::BackTab, kA, {kA}, {kStop, none}},
        {"Tab with nothing focused takes the first stop", false, Key::Tab, none, {}, {kA, none}},
        {"Shift+Tab with nothing focused takes the last", false, Key::BackTab, none, {}, {kStop, none}},
        {"Down goes to the next option", false, Key::Down, kA, {kA}, {kB, none}},
        {"Right as Down, round the end", false, Key::Right, kC, {kC}, {kA, none}},
        {"Up goes round the start", false, Key::Up, kA, {kA}, {kC, none}},
        {"Left stays in the other group", false, Key::Left, kX, {kX}, {kY, none}},
        {"arrows on a button do nothing", false, Key::Down, kGo, {kA}, {}},
        {"Space clicks the focused button", false, Key::Space, kStop, {kA}, {none, kStop}},
        {"Space clicks the focused option", false, Key::Space, kB, {kA}, {none, kB}},
        {"Enter clicks the focused button", false, Key::Enter, kGo, {kA}, {none, kGo}},
        {"Enter on an option does nothing", false, Key::Enter, kB, {kB}, {}},
        {"Enter with nothing focused does nothing", false, Key::Enter, none, {}, {}},
        {"Esc without a cancel button does nothing", false, Key::Escape, kGo, {kA}, {}},
        {"Esc clicks the cancel button from anywhere", true, Key::Escape, kB, {kB}, {none, kStop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DialogDescription d = twoGroups(c.withCancel);
        // Focus and checks are passed in with each call. For example, with c checked the stops are
        // c, x and the two buttons; Tab from a, which is not among them, starts from c's place and
        // gives x.
        const Answer got = DialogKeyboard(d).key(c.key, c.focused, checkedOnly(c.checked));
        // Both halves are compared, so a key that moves the focus and also clicks fails its row.
        EXPECT_EQ(got.focus, c.answer.focus);
        EXPECT_EQ(got.click, c.answer.click);
    }
}

// The settings dialog's ids, by its description's order.
constexpr int kSlow = 3, kNormal = 4, kFast = 5;

TEST(SettingsDialogKeys, DriveTheDialogAsTheMouseWould) {
    struct Case {
        const char* name;
        // The digit selects the option: 0 is slow, 1 normal, 2 fast.
        std::string stored;
        std::vector<Key> keys;
        bool ends;
        // Equals the stored text where the dialog is cancelled or still open. In the Cancel row Up
        // has already moved from normal to slow, yet the file keeps 1.
        std::string written;  // the file afterwards
    };
    const Case cases[] = {
        // The pictures' group follows the speed's in focus order, so OK is two stops back.
        {"Down, Down from slow, then Shift+Tab to OK and Enter", "0\r\n", {Key::Down, Key::Down, Key::BackTab, Key::BackTab, Key::Enter}, true, "2\r\n"},
        {"Tab round the nine stops comes back to the checked option", "0\r\n",
         {Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Down,
          Key::BackTab, Key::BackTab, Key::Space}, true, "1\r\n"},
        {"Shift+Tab to Cancel and Enter leaves the file", "1\r\n", {Key::Up, Key::BackTab, Key::Enter}, true, "1\r\n"},
        {"Enter on an option, and Esc, do nothing", "2\r\n", {Key::Enter, Key::Escape}, false, "2\r\n"},
        {"Space on an option keeps it", "2\r\n", {Key::Space, Key::BackTab, Key::BackTab, Key::Enter}, true, "2\r\n"},
        {"Tab from the options reaches the pictures' group, where Enter does nothing", "2\r\n", {Key::Tab, Key::Enter, Key::Tab, Key::Tab, Key::Tab, Key::Enter}, false, "2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case keeps a file saved by one row from becoming the next row's
        // starting point.
        TempDir dir;
        // Written before the session is made, so that the dialog opens on the stored speed.
        writeFile(dir / "Z_Palto.ini", c.stored);
        Saver s(dir, "/c");
        // In the rows that end, the ending key is the last one, so no key is sent to a finished
        // session.
        for (Key k : c.keys) s.session.dialogKey(k);
        EXPECT_EQ(s.platform.ended, c.ends);
        EXPECT_EQ(readFile(dir / "Z_Palto.ini"), c.written);
        if (c.ends) { EXPECT_EQ(s.platform.exitStatus, 0); }
        // The platform was told where the focus went, and only one option is checked.
        if (!c.ends) { EXPECT_EQ(s.platform.dialogFocus, s.session.focusedControl()); }
        int checked = 0;
        // Each flag adds 0 or 1, so a sum of 1 rules out both an empty group and two options left
        // checked after an arrow.
        for (int id : {kSlow, kNormal, kFast}) checked += s.platform.dialogChecked[id];
        EXPECT_EQ(checked, 1);
    }
}

}  // namespace
}  // namespace zp::test
