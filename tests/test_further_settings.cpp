// The settings after the speed's line: read from a file's bytes, written back with what the
// reader did not use, and kept through the dialog's OK and Cancel.
#include <gtest/gtest.h>

#include "settings/further_settings.h"
#include "settings/speed_file.h"
#include "tests/fixture.h"

namespace zp::test {
namespace {

namespace fs = std::filesystem;

// The paths are built from dir in the member initialisers, so dir must stay declared before them.
// The constructor then creates both entries, which gives Pictures= one existing path it takes and
// one existing path it refuses because it is no folder.
struct FolderFixture {
    TempDir dir;
    std::string folder = (dir / "photos").string();
    std::string file = (dir / "photo.jpg").string();
    FolderFixture() {
        fs::create_directory(dir / "photos");
        writeFile(dir / "photo.jpg", "not a folder");
    }
    // "$F" in a case's text stands for the folder, "$P" for the plain file.
    std::string expand(std::string text) const {
        // Each mark is searched for from the start of the text again after every replacement, so a
        // path put in must not contain its own mark or the inner loop would not end. Text without
        // marks comes back unchanged.
        for (auto [mark, with] : {std::pair{std::string("$F"), folder}, std::pair{std::string("$P"), file}})
            for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 2, with);
        return text;
    }
};

// Each text is parsed straight from memory, so no settings file is written here; the fixture only
// supplies the paths that the Pictures= lines name.
TEST(FurtherSettings, ReadsEachSettingAndKeepsWhatItDoesNotUse) {
    FolderFixture f;
    struct Case {
        const char* name;
        std::string bytes;
        FurtherSettings settings;
        // The two counts differ on purpose. Lines with unknown keys, comments and blank lines are
        // kept without a message, so "Future=7", "# mine", the blank line and "; also" give 4 kept
        // and 0 problems. A known key with an unusable value is both kept and told, so "Fit=yes"
        // adds one to each.
        size_t kept, problems;
    };
    const Case cases[] = {
        {"the speed alone", "2\r\n", {}, 0, 0},
        {"no line end at all", "2", {}, 0, 0},
        {"a long first line is the speed's", "20000 Pictures=$F\r\n", {}, 0, 0},
        {"every setting", "1\r\nPictures=$F\r\nCells=whole\r\nFit=screen\r\nScreens=each\r\n",
         {f.folder, true, true, ScreensChoice::Each}, 0, 0},
        {"any order, LF alone, no last line end", "0\nScreens=primary\nPictures=xscreensaver",
         {kXScreenSaverPictures, false, false, ScreensChoice::Primary}, 0, 0},
        {"a folder not there now (a disk not mounted) stays chosen", "1\r\nPictures=/no/such/disk/photos\r\n",
         {"/no/such/disk/photos"}, 0, 0},
        {"another copy's setting, a comment and a blank line: kept, said nothing of",
         "1\r\nFuture=7\r\n# mine\r\n\r\n; also\r\nCells=whole\r\n", {"", true}, 4, 0},
        {"a plain file is no folder", "1\r\nPictures=$P\r\n", {}, 1, 1},
        {"a relative path, an empty one", "1\r\nPictures=photos\r\nPictures=\r\n", {}, 2, 2},
        {"values the settings do not take", "1\r\nCells=filled\r\nFit=yes\r\nScreens=all\r\nCells=Whole\r\n", {}, 4, 4},
        {"a line with no '='", "1\r\nPictures\r\nCells=whole\r\n", {"", true}, 1, 1},
        {"keys are exact", "1\r\npictures=$F\r\n CELLS=whole\r\n", {}, 2, 0},
        {"the first of two lines holds", "1\r\nScreens=each\r\nScreens=primary\r\n", {"", false, false, ScreensChoice::Each},
         1, 1},
        {"a bad line does not hide a good one after it", "1\r\nFit=Screen\r\nFit=screen\r\n", {"", false, true},
         1, 1},
        {"a path keeps its blanks and its bytes", "1\r\nPictures=$F/ \xE5\x86\x99\xE7\x9C\x9F \r\n",
         {f.folder + "/ \xE5\x86\x99\xE7\x9C\x9F "}, 0, 0},
        {"a NUL in a path", std::string("1\r\nPictures=/a\0b\r\n", 17), {}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> problems;
        const SettingsContent got = parseFurtherSettings(f.expand(c.bytes), problems);
        EXPECT_EQ(got.settings, c.settings);
        EXPECT_EQ(got.kept.size(), c.kept);
        EXPECT_EQ(problems.size(), c.problems);
        // A message has to say that the line is ignored, so that a user sees the setting took no
        // effect.
        for (const std::string& p : problems) EXPECT_NE(p.find("ignored"), std::string::npos) << p;
    }
}

// Each case parses the old text first, because the writer needs that result to know which lines to
// carry over and which settings the dialog changed.
TEST(FurtherSettings, AWriteGivesTheThreeBytesOrTheSettingsThenTheKeptLinesByteForByte) {
    FolderFixture f;
    struct Case {
        const char* name;
        // The code may carry a leading blank, as " 2" does, and only its last character reaches
        // the file. The text before is what stood on disk when the settings were read.
        std::string before, code;
        FurtherSettings chosen;  // what the dialog chose
        std::string after;
    };
    // A known key's unused line lives as long as its setting equals what was read. "Pictures=$P"
    // reads as no folder: with nothing chosen it stays, with the folder chosen it gives way to
    // "Pictures=$F", while "Fit=yes" stays in both because the fit did not change.
    const Case cases[] = {
        {"nothing new: the three bytes", "1\r\n", " 2", {}, "2\r\n"},
        {"a long first line and odd bytes after it, no line", "20000 x", "1", {}, "1\r\n"},
        {"settings in their fixed order", "1\r\n", " 0", {f.folder, true, true, ScreensChoice::Primary},
         "0\r\nPictures=$F\r\nCells=whole\r\nFit=screen\r\nScreens=primary\r\n"},
        {"unknown lines after the known ones, as they stood",
         "1\r\nFuture=7\n# note\r\nPictures=$F\r\n\r\nlast without an end", " 1", {f.folder},
         "1\r\nPictures=$F\r\nFuture=7\n# note\r\n\r\nlast without an end"},
        {"a setting turned back to its default goes", "1\r\nCells=whole\r\nFit=screen\r\n", " 1", {"", false, true},
         "1\r\nFit=screen\r\n"},
        {"a line the reader could not use stays while its setting is untouched",
         "1\r\nPictures=$P\r\nFit=yes\r\n", " 1", {}, "1\r\nPictures=$P\r\nFit=yes\r\n"},
        {"and goes once the dialog changed that setting", "1\r\nPictures=$P\r\nFit=yes\r\n", " 1", {f.folder},
         "1\r\nPictures=$F\r\nFit=yes\r\n"},
        {"a repeated line goes with the change of its setting", "1\r\nCells=whole\r\nCells=whole\r\n", " 1", {},
         "1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> problems;
        const SettingsContent read = parseFurtherSettings(f.expand(c.before), problems);
        const std::string text = settingsFileText(c.code, c.chosen, read);
        EXPECT_EQ(text, f.expand(c.after));
        // What was written reads back as chosen, with the speed in the first byte.
        std::vector<std::string> again;
        // Messages from this second parse are not checked, since a kept line such as "Fit=yes" is
        // still unusable and is told again.
        EXPECT_EQ(parseFurtherSettings(text, again).settings, c.chosen);
        EXPECT_EQ(text[0], c.code.back());
    }
}

TEST(FurtherSettings, TheFileIsTheOneTheSpeedComesFromAndFaultsGoToStderr) {
    FolderFixture f;
    const std::string user = (f.dir / "user.ini").string(), installed = (f.dir / "default.ini").string();
    writeFile(installed, f.expand("0\r\nPictures=$F\r\nCells=nope\r\n"));
    // For the user's file, nullopt means that none exists and "" means that one exists with no
    // bytes; both must fall through to the installed default.
    struct Case { const char* name; std::optional<std::string> userFile; FurtherSettings settings; int stderrLines; };
    // The order of the cases matters. "Cells=nope" in the installed file is told in the first
    // case, and the second expects 0 lines only because that has already happened in this process.
    // In the third, a bare speed in the user's file is enough to leave the default's Pictures=
    // unused.
    const Case cases[] = {
        {"no user file: the installed default's", std::nullopt, {f.folder}, 1},
        // The same fault again in this run (the saver reads the file for each screen) is
        // not said again.
        {"an empty user file gives no speed either: the default's again", "", {f.folder}, 0},
        {"the user's file, settings or not", "2\r\n", {}, 0},
        {"the user's own", "2\r\nFit=screen\r\nx\r\n", {"", false, true}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file left by the case before, so that nullopt really tests a missing one.
        // Removing a file that is not there is no error.
        fs::remove(user);
        if (c.userFile) writeFile(user, *c.userFile);
        ::testing::internal::CaptureStderr();
        const SettingsContent got = ReadFurtherSettings({user, installed, true});
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(got.settings, c.settings);
        // Counting line ends also holds each message to a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.stderrLines) << err;
    }
    // No file anywhere: the defaults, silently.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadFurtherSettings({(f.dir / "none.ini").string(), "", false}).settings, FurtherSettings{});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(FurtherSettings, AFileTooLargeToReadGivesItsSpeedAndOKReplacesIt) {
    TempDir dir;
    const std::string ini = (dir / "Z_Palto.ini").string();
    // The filler alone is as long as the limit, and the 16 bytes before it take the file past it.
    // A valid "Cells=whole" stands at the front, so getting the defaults below shows that nothing
    // of an oversized file is used, not even its good lines.
    writeFile(ini, "2\r\nCells=whole\r\n" + std::string(kMaxSettingsFileBytes, 'x'));
    ::testing::internal::CaptureStderr();
    const SettingsContent got = ReadFurtherSettings({ini, "", false});
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(got.tooLarge);
    EXPECT_EQ(got.settings, FurtherSettings{});
    EXPECT_EQ(ReadSpeedCode(ini), "2");
    // An empty result means the write succeeded. The further lines were never taken in, so OK
    // cannot carry them over and the file shrinks to the three bytes of its speed.
    EXPECT_EQ(WriteSettings({ini, "", false}, " 2", got.settings, got), "");
    EXPECT_EQ(readFile(ini), "2\r\n");
}

// The dialog keeps the file's further lines through OK, and writes nothing on Cancel.
TEST(FurtherSettings, TheDialogsOKKeepsTheFileAndCancelTouchesNothing) {
    FolderFixture f;
    const fs::path ini = f.dir / "Z_Palto.ini";
    constexpr int kOK = 0, kCancel = 1, kFast = 5;
    const std::string before = f.expand("0\r\nFuture=on\r\nPictures=$F\r\nFit=wrong\r\n");
    // Cancel has to come first: the fault in "Fit=wrong" is told once per process, and the check
    // below expects it in the Cancel round. OK has to come last, because the run after the loop
    // reads the file it wrote.
    for (int button : {kCancel, kOK}) {
        // Both rounds start from the same bytes, whatever the one before wrote.
        writeFile(ini, before);
        ::testing::internal::CaptureStderr();
        Saver s(f.dir, "/c");
        // Said once, at the first opening.
        EXPECT_EQ(::testing::internal::GetCapturedStderr().find("Fit=wrong") != std::string::npos, button == kCancel);
        EXPECT_EQ(s.dialog().Chosen.pictures, f.folder);
        // The speed is changed before either button, so Cancel has a pending change to drop and OK
        // has one to write.
        s.session.dialogClicked(kFast);
        s.session.dialogClicked(button);
        EXPECT_TRUE(s.platform.ended);
        // After OK the speed goes from 0 to 2 and the known Pictures line moves ahead of
        // "Future=on". "Fit=wrong" stays because the dialog left that setting alone.
        EXPECT_EQ(readFile(ini), button == kOK ? f.expand("2\r\nPictures=$F\r\nFuture=on\r\nFit=wrong\r\n") : before);
    }
    // The saver takes the speed OK wrote from the first character.
    Saver run(f.dir);
    EXPECT_EQ(run.form().TickInterval, 6000);
}

}  // namespace
}  // namespace zp::test
