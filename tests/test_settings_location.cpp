// Where a copy keeps its settings: next to a portable copy, per user for an installed one,
// or in a file named for the run; and a speed given for one run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <tuple>

#include "program/program_events.h"
#include "tests/fixture.h"

namespace zp::test {
namespace {

namespace fs = std::filesystem;

constexpr int kOK = 0, kSlow = 3, kNormal = 4, kFast = 5;

// An installed copy: the data directory holds the pictures and the default settings; the
// user's directory lies two levels below a home that has no configuration directory yet.
struct InstalledCopy : ::testing::Test {
    TempDir data, home;
    fs::path userDir() const { return home / ".config" / "z_palto"; }
    fs::path userIni() const { return userDir() / "Z_Palto.ini"; }
    fs::path defaultIni() const { return data / "Z_Palto.ini"; }
    void SetUp() override { writePictureSet(data, 300, 200, 100, 80, "2\r\n"); }
    std::unique_ptr<HeadlessPlatform> start(const std::string& args, const std::string& speed = "",
                                            const std::string& file = "") {
        HeadlessPlatform::Options o;
        o.programDirectory = data.str();
        o.argumentText = args;
        o.installed = true;
        o.userSettingsDirectory = userDir().string();
        o.settingsFile = file;
        o.speedForThisRun = speed;
        auto p = std::make_unique<HeadlessPlatform>(o, ProgramEvents());
        p->start();
        return p;
    }
};

TEST_F(InstalledCopy, ReadsTheUsersFileFirstThenTheInstalledDefault) {
    struct Case { std::optional<std::string> user; int16_t interval; int option; };
    const Case cases[] = {
        {std::nullopt, 6000, kFast},  // nothing of the user's yet: the default's "2"
        {"0\r\n", 20000, kSlow},
        {"x", 10000, kNormal},         // the user's file decides, even when it is odd
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user.value_or("(no user file)"));
        fs::remove_all(home / ".config");
        if (c.user) { fs::create_directories(userDir()); writeFile(userIni(), *c.user); }
        EXPECT_EQ(form1(start("")->session()).TickInterval, c.interval);
        auto dialog = start("/c");
        EXPECT_TRUE(dialog->dialogChecked[c.option]);
    }
}

TEST_F(InstalledCopy, OKWritesThePrivateUserFileAndLeavesTheDefault) {
    auto p = start("/c");
    p->session().dialogClicked(kSlow);
    p->session().dialogClicked(kOK);
    EXPECT_TRUE(p->messages.empty());
    EXPECT_EQ(readFile(userIni()), "0\r\n");
    EXPECT_EQ(readFile(defaultIni()), "2\r\n");
    // Both directories made were made for the user alone.
    for (const fs::path& d : {home / ".config", userDir()}) {
        struct stat st;
        ASSERT_EQ(::stat(d.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
    }
    EXPECT_EQ(form1(start("")->session()).TickInterval, 20000);
}

TEST_F(InstalledCopy, AUserDirectoryThatCannotBeMadeIsReportedAndNothingIsWritten) {
    writeFile(home / ".config", "a file where the directory should be");
    auto p = start("/c");
    p->session().dialogClicked(kSlow);
    p->session().dialogClicked(kOK);
    ASSERT_EQ(p->messages.size(), 1u);
    EXPECT_NE(p->messages[0].text.find(userIni().string()), std::string::npos);
    EXPECT_TRUE(p->ended);
    EXPECT_EQ(readFile(defaultIni()), "2\r\n");
    EXPECT_EQ(readFile(home / ".config"), "a file where the directory should be");
}

TEST_F(InstalledCopy, AFileNamedForTheRunIsTheOnlyOneReadOrWritten) {
    const fs::path other = home / "other.ini";
    writeFile(other, "0\r\n");
    EXPECT_EQ(form1(start("", "", other.string())->session()).TickInterval, 20000);
    auto p = start("/c", "", other.string());
    EXPECT_TRUE(p->dialogChecked[kSlow]);
    p->session().dialogClicked(kFast);
    p->session().dialogClicked(kOK);
    EXPECT_EQ(readFile(other), "2\r\n");
    EXPECT_FALSE(fs::exists(home / ".config"));
    EXPECT_EQ(readFile(defaultIni()), "2\r\n");
    // A missing file named for the run reads as normal, not as the installed default.
    EXPECT_EQ(form1(start("", "", (home / "none.ini").string())->session()).TickInterval, 10000);
}

TEST_F(InstalledCopy, ASpeedForTheRunOverridesTheFileOnlyWhileTheSaverRuns) {
    for (auto [speed, interval] : {std::pair{"0", 20000}, {"1", 10000}, {"2", 6000}})
        EXPECT_EQ(form1(start("", speed)->session()).TickInterval, interval) << speed;
    // The dialog shows and keeps what is stored.
    auto p = start("/c", "0");
    EXPECT_TRUE(p->dialogChecked[kFast]);
    EXPECT_FALSE(fs::exists(userIni()));
}

TEST(PortableCopy, KeepsItsSettingsNextToTheProgramWhateverTheUserDirectory) {
    TempDir data, home;
    writePictureSet(data, 300, 200, 100, 80, "0\r\n");
    HeadlessPlatform::Options o;
    o.programDirectory = data.str();
    o.argumentText = "/c";
    o.userSettingsDirectory = (home / "z_palto").string();  // known, but not for this copy
    HeadlessPlatform p(o, ProgramEvents());
    p.start();
    EXPECT_TRUE(p.dialogChecked[kSlow]);
    p.session().dialogClicked(kFast);
    p.session().dialogClicked(kOK);
    EXPECT_EQ(readFile(data / "Z_Palto.ini"), "2\r\n");
    EXPECT_FALSE(fs::exists(home / "z_palto"));
}

// A portable copy in a directory that refuses new files saves for the user, says where the
// first time, and reads from there from then on; the file beside it is never touched.
TEST(PortableCopy, InADirectoryThatRefusesFilesKeepsItsSettingsForTheUser) {
    TempDir data, home;
    writePictureSet(data, 300, 200, 100, 80, "0\r\n");
    const fs::path userIni = home / "z_palto" / "Z_Palto.ini";
    auto start = [&](const std::string& args, const std::string& userDirectory) {
        HeadlessPlatform::Options o;
        o.programDirectory = data.str();
        o.argumentText = args;
        o.userSettingsDirectory = userDirectory;
        o.programDirectoryWritable = false;
        auto p = std::make_unique<HeadlessPlatform>(o, ProgramEvents());
        p->start();
        return p;
    };
    const std::string user = (home / "z_palto").string();
    EXPECT_EQ(form1(start("", user)->session()).TickInterval, 20000);  // the file beside it, until OK
    for (auto [option, written, told] : {std::tuple{kFast, "2\r\n", true}, {kNormal, "1\r\n", false}}) {
        auto p = start("/c", user);
        p->session().dialogClicked(option);
        p->session().dialogClicked(kOK);
        EXPECT_TRUE(p->ended);
        EXPECT_EQ(readFile(userIni), written);
        ASSERT_EQ(p->messages.size(), told ? 1u : 0u);
        if (told) {
            EXPECT_NE(p->messages[0].text.find(userIni.string()), std::string::npos);
        }
    }
    EXPECT_EQ(form1(start("", user)->session()).TickInterval, 10000);
    EXPECT_EQ(readFile(data / "Z_Palto.ini"), "0\r\n");
    // Without a user directory it stays as it was: OK writes beside the program (this test's
    // directory takes it; a real one would refuse and say why).
    auto p = start("/c", "");
    p->session().dialogClicked(kFast);
    p->session().dialogClicked(kOK);
    EXPECT_EQ(readFile(data / "Z_Palto.ini"), "2\r\n");
}

}  // namespace
}  // namespace zp::test
