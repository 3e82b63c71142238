// Settings an administrator locked: used over the user's file and the command line, shown
// in the dialog but not changeable there, and never written into the user's file; and the
// machine's default for users without a file of their own.
#include <gtest/gtest.h>

#include "program/program_events.h"
#include "tests/fixture.h"

namespace zp::test {
namespace {

namespace fs = std::filesystem;

constexpr int kOK = 0, kSlow = 3, kNormal = 4, kFast = 5, kPictures = 7, kBrowse = 8, kBundled = 9,
              kEachScreen = 12;

struct LockedCopy : ::testing::Test {
    TempDir data, home, machine, folder;
    fs::path userIni() const { return home / "z_palto" / "Z_Palto.ini"; }
    void SetUp() override { writePictureSet(data, 300, 200, 100, 80, "1\r\n"); }
    std::unique_ptr<HeadlessPlatform> start(const std::string& args, const SettingsPolicy& policy,
                                            const std::string& speedForThisRun = "") {
        HeadlessPlatform::Options o;
        o.programDirectory = data.str();
        o.argumentText = args;
        o.installed = true;
        o.userSettingsDirectory = (home / "z_palto").string();
        o.machineDefault = (machine / "Z_Palto.ini").string();
        o.policy = policy;
        o.speedForThisRun = speedForThisRun;
        auto p = std::make_unique<HeadlessPlatform>(o, ProgramEvents());
        p->start();
        return p;
    }
};

TEST_F(LockedCopy, ALockedSpeedHoldsOverTheFileAndTheCommandLine) {
    fs::create_directories(userIni().parent_path());
    writeFile(userIni(), "0\r\n");
    struct Case { std::string policy, forThisRun; int16_t interval; };
    const Case cases[] = {
        {"2", "", 6000}, {"1", "", 10000}, {"2", "0", 6000},
        // Values the program cannot use lock nothing: the user's slow speed stays.
        {"", "", 20000}, {"7", "", 20000}, {"fast", "", 20000}, {" 2", "", 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("policy '" + c.policy + "', run '" + c.forThisRun + "'");
        EXPECT_EQ(form1(start("", {c.policy, "", ""}, c.forThisRun)->session()).TickInterval, c.interval);
    }
}

TEST_F(LockedCopy, TheDialogShowsALockedSpeedAndOKKeepsTheUsersOwn) {
    fs::create_directories(userIni().parent_path());
    writeFile(userIni(), "0\r\nPictures=" + folder.str() + "\r\n");
    auto p = start("/c", {"2", "", ""});
    EXPECT_TRUE(p->dialogChecked[kFast]);
    for (int option : {kSlow, kNormal, kFast}) EXPECT_FALSE(p->dialogEnabled[option]) << option;
    EXPECT_EQ(p->dialogFocus, kOK);
    p->session().dialogClicked(kOK);
    EXPECT_TRUE(p->messages.empty());
    EXPECT_EQ(readFile(userIni()), "0\r\nPictures=" + folder.str() + "\r\n");
}

TEST_F(LockedCopy, LockedPicturesAndScreensAreShownAndNotWritten) {
    const std::string locked = (machine / "pictures").string();
    auto p = start("/c", {"", locked, "each"});
    EXPECT_EQ(p->dialogText[kPictures], locked);
    EXPECT_TRUE(p->dialogChecked[kEachScreen]);
    for (int control : {kPictures, kBrowse, kBundled, kEachScreen}) EXPECT_FALSE(p->dialogEnabled[control]) << control;
    EXPECT_EQ(p->dialogEnabled.count(kSlow), 0u);  // the speed is the user's to choose
    p->session().dialogClicked(kFast);
    p->session().dialogClicked(kOK);
    EXPECT_EQ(readFile(userIni()), "2\r\n");
    // The run takes the locked folder, whatever the command line asks.
    auto run = start("", {"", locked, ""});
    EXPECT_EQ(form1(run->session()).PictureFolder, locked);
}

TEST_F(LockedCopy, TheMachinesDefaultComesBeforeTheInstalledOneForUsersWithoutAFile) {
    EXPECT_EQ(form1(start("", {})->session()).TickInterval, 10000);  // the installed "1"
    writeFile(machine / "Z_Palto.ini", "0\r\n");
    EXPECT_EQ(form1(start("", {})->session()).TickInterval, 20000);
    auto p = start("/c", {});
    EXPECT_TRUE(p->dialogChecked[kSlow]);
    p->session().dialogClicked(kFast);
    p->session().dialogClicked(kOK);
    EXPECT_EQ(readFile(userIni()), "2\r\n");
    EXPECT_EQ(readFile(machine / "Z_Palto.ini"), "0\r\n");
    EXPECT_EQ(form1(start("", {})->session()).TickInterval, 6000);  // the user's own now
}

}  // namespace
}  // namespace zp::test
