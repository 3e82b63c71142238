// Adding the saver to the programs in ~/.xscreensaver: the text before and after, and the
// file itself (made, kept as a backup, followed through a link, refused).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/posix/add_to_xscreensaver.h"
#include "platform/posix/xscreensaver_programs.h"

namespace zp::test {
namespace {

using qt::ProgramsEdit;
namespace fs = std::filesystem;

// Objects at namespace scope in one file are initialized in the order of their definitions. C
// needs kCommand, and kDefaultList and the case table further down need C, so this order must
// stay.
const std::string kCommand = "z_palto --root";
const std::string C = qt::programsLine(kCommand);  // the saver's line, without its end

// A doubled backslash before n is two bytes in the file, a backslash and the letter n, which close
// an entry; a single one is a real line end. The two paths show the padding: four tabs follow the
// short command, one tab the long one, and four blanks come after either.
TEST(ProgramsLine, LaidOutAsTheSettingsProgramWritesIt) {
    // Byte for byte what xscreensaver-settings 6.06 writes back for this entry.
    EXPECT_EQ(C, "\t\t     \"Z_Palto\" \tz_palto --root\t\t\t\t    \\n");
    // A long path still ends the line the same way, a tab past its end.
    EXPECT_EQ(qt::programsLine("/home/someone/.local/bin/z_palto --root"),
              "\t\t     \"Z_Palto\" \t/home/someone/.local/bin/z_palto --root\t    \\n");
}

// One edit of a preferences text. `after` is the complete expected text, not just the new line, so
// a byte lost or altered elsewhere fails too. The cases that leave `appDefaults` empty show that
// the defaults are not needed when `before` has a list of its own.
struct AddCase {
    const char* what;
    std::string before, appDefaults, after;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// AddCase; without it a failure would show the struct as raw bytes.
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.what; }

class Adds : public testing::TestWithParam<AddCase> {};

TEST_P(Adds, TheSaverLastAndEveryOtherByteAsItWas) {
    const AddCase& c = GetParam();
    const ProgramsEdit e = qt::addProgram(c.before, c.appDefaults, kCommand);
    // Stops here on any other outcome, since comparing the texts would then only hide the reason.
    ASSERT_EQ(e.outcome, ProgramsEdit::Outcome::Added) << e.reason;
    EXPECT_EQ(e.text, c.after);
    // Once added, it is found there: a second run changes nothing.
    const ProgramsEdit again = qt::addProgram(e.text, c.appDefaults, kCommand);
    EXPECT_EQ(again.outcome, ProgramsEdit::Outcome::AlreadyThere);
    EXPECT_EQ(again.existing, "\"Z_Palto\" z_palto --root");
}

// The last entry ends in a plain line end, and that closes the list. The comment, the timeout and
// the name of gears around it must not turn up as settings in the user's file; only the list is
// taken over.
const std::string kDefaults =
    "! XScreenSaver's resources\n"
    "*timeout: 0:10:00\n"
    "*programs:\t\\\n"
    "\t\tmaze --root \\n\\\n"
    "  GL: \t\tgears --root \\n\n"
    "*hacks.gears.name: Gears\n";
// The same list as it goes into the user's file: the star before the name is gone, the blanks
// inside the entries stay, and the line of gears, no longer the last, gets a backslash so that the
// list goes on to the saver's line.
const std::string kDefaultList = "programs:\t\\\n\t\tmaze --root \\n\\\n  GL: \t\tgears --root \\n\\\n" + C + "\n";

// The saver's line takes over the ending of the old last line. Where that went on with a backslash
// into a blank line, C gets the backslash as well; where it ended plainly, with CR LF or with
// nothing at all, so does C. The old last entry is then completed: `foo -root` without its end
// mark gets the mark, a backslash and a line end. Tests are named by index because the
// descriptions hold blanks and punctuation, which GoogleTest does not accept in names.
INSTANTIATE_TEST_SUITE_P(
    Files, Adds,
    testing::Values(
        AddCase{"as the settings program writes it: each line goes on, a blank line ends the list",
                "timeout:\t0:10:00\n\nprograms:\t\t\\\n\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                "  GL: \t\t\t\tgears --root\t\t\t\t    \\n\\\n\n\npointerHysteresis:  10\n",
                "",
                "timeout:\t0:10:00\n\nprograms:\t\t\\\n\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                "  GL: \t\t\t\tgears --root\t\t\t\t    \\n\\\n" + C + "\\\n\n\npointerHysteresis:  10\n"},
        AddCase{"as the app-defaults file writes it: the last line ends the list",
                "programs: \\\n  maze --root \\n\nlock: False\n", "",
                "programs: \\\n  maze --root \\n\\\n" + C + "\nlock: False\n"},
        AddCase{"one entry on the resource's line, without its \\n",
                "programs: \"A\" foo -root\n", "",
                "programs: \"A\" foo -root \\n\\\n" + C + "\n"},
        AddCase{"a last entry without its \\n that goes on into a blank line",
                "programs: \\\n  foo -root \\\n\nx: 1\n", "",
                "programs: \\\n  foo -root \\n\\\n" + C + "\\\n\nx: 1\n"},
        AddCase{"an empty list", "programs:\nmode: one\n", "", "programs:\\\n" + C + "\nmode: one\n"},
        AddCase{"CR LF line ends", "a: 1\r\nprograms: \\\r\n  foo -root \\n\r\n", "",
                "a: 1\r\nprograms: \\\r\n  foo -root \\n\\\r\n" + C + "\r\n"},
        AddCase{"no line end at the end of the file", "programs: \\\n  foo -root \\n", "",
                "programs: \\\n  foo -root \\n\\\n" + C},
        AddCase{"a comment, another resource and a like name are no entry of the saver",
                "# z_palto --root\ntextProgram: z_palto\nprograms: \\\n  z_palto_clock --root \\n\\\n"
                "  /opt/z_palto/bin/other -root \\n\n",
                "",
                "# z_palto --root\ntextProgram: z_palto\nprograms: \\\n  z_palto_clock --root \\n\\\n"
                "  /opt/z_palto/bin/other -root \\n\\\n" + C + "\n"},
        AddCase{"no programs: the daemon's default list with the saver, at the end",
                "timeout: 0:05:00\n", kDefaults, "timeout: 0:05:00\n\n" + kDefaultList},
        AddCase{"no programs, and no line end at the end", "timeout: 0:05:00", kDefaults,
                "timeout: 0:05:00\n\n" + kDefaultList}),
    [](const testing::TestParamInfo<AddCase>& info) { return "case" + std::to_string(info.index); });

TEST(Adds, NoFileYetStartsFromTheDaemonsDefaults) {
    const ProgramsEdit e = qt::addProgram("", kDefaults, kCommand);
    ASSERT_EQ(e.outcome, ProgramsEdit::Outcome::Added) << e.reason;
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    EXPECT_EQ(e.text.rfind("# XScreenSaver Preferences File\n", 0), 0u) << e.text;
    // Must hold before the subtraction below: with a shorter text the unsigned difference would
    // wrap around and substr would throw.
    ASSERT_GE(e.text.size(), kDefaultList.size());
    EXPECT_EQ(e.text.substr(e.text.size() - kDefaultList.size()), kDefaultList);
    // Every line before the list is a comment or blank: no other setting is fixed by it.
    std::istringstream lines(e.text.substr(0, e.text.size() - kDefaultList.size()));
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(line.empty() || line[0] == '#') << line;
}

// `existing` is the entry as it is reported back, with each run of tabs and blanks reduced to one
// blank and the end mark dropped. `disabled` goes with the dash in front of an entry.
struct ThereCase {
    std::string file, existing;
    bool disabled;
};

// The entry is recognised by its program, not by comparing it with kCommand: another label, a
// directory in front or further arguments such as `--speed 2` still count. A backslash at a line
// end joins the halves without a blank, so `z_pal` and `to` make z_palto.
TEST(Adds, FindsTheSaverHoweverItsEntryIsWritten) {
    const ThereCase cases[] = {
        {"programs: \\\n  z_palto --root \\n\n", "z_palto --root", false},
        {"programs: foo \\n\\\n  \"My pictures\"  /opt/zp/bin/z_palto --root --speed 2 \\n\n",
         "\"My pictures\" /opt/zp/bin/z_palto --root --speed 2", false},
        {"programs: \\\n- GL: \t\"Z_Palto\"\tz_palto --root \\n\n", "- GL: \"Z_Palto\" z_palto --root", true},
        {"programs: \\\n  z_pal\\\nto --root \\n\n", "z_palto --root", false},  // split over two lines
    };
    for (const ThereCase& c : cases) {
        const ProgramsEdit e = qt::addProgram(c.file, kDefaults, kCommand);
        EXPECT_EQ(e.outcome, ProgramsEdit::Outcome::AlreadyThere) << c.file;
        EXPECT_EQ(e.existing, c.existing) << c.file;
        EXPECT_EQ(e.disabled, c.disabled) << c.file;
        // An empty text means there is nothing to write, so a caller must look at the outcome
        // before using it.
        EXPECT_TRUE(e.text.empty());
    }
}

TEST(Adds, RefusesWhatItCannotEditSafely) {
    const struct {
        // The binary case gives its length, 20, because a string built from a plain literal would
        // stop at the NUL: 17 bytes of ordinary text, then the three control bytes. `reason` needs
        // to be only a part of the message.
        std::string file, appDefaults, reason;
    } cases[] = {
        {std::string("programs: foo \\n\n\0\x01\x02", 20), kDefaults, "binary"},
        {"programs: foo \\n\nmode: one\nprograms: bar \\n\n", kDefaults, "more than one programs"},
        {"timeout: 0:05:00\n", "*timeout: 0:10:00\n", "default list was not found"},
        {"", "", "default list was not found"},
    };
    for (const auto& c : cases) {
        const ProgramsEdit e = qt::addProgram(c.file, c.appDefaults, kCommand);
        EXPECT_EQ(e.outcome, ProgramsEdit::Outcome::Refused) << c.file;
        EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
        EXPECT_TRUE(e.text.empty());
    }
}

// A home of its own under the system's temporary directory, removed at the end.
class Home : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the name has to be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/zp-xss-home-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        home = name;
        defaults = home / "XScreenSaver";
        write(defaults, kDefaults);
    }
    void TearDown() override { fs::remove_all(home); }

    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the next line of a test reads it.
    static void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The first candidate for the defaults does not exist, so a new file can hold the default list
    // only if the search goes on to the second one.
    qt::AddOutcome add() { return qt::addToXScreenSaver(home.string(), {(home / "none").string(), defaults.string()}, kCommand); }
    fs::path file() const { return home / ".xscreensaver"; }

    fs::path home, defaults;
};

TEST_F(Home, MadeWhereThereIsNoneAndLeftAloneTheSecondTime) {
    const qt::AddOutcome made = add();
    EXPECT_EQ(made.status, 0);
    EXPECT_NE(made.message.find("made " + file().string()), std::string::npos) << made.message;
    const std::string text = read(file());
    EXPECT_NE(text.find(kDefaultList), std::string::npos);
    EXPECT_FALSE(fs::exists(home / ".xscreensaver.before-z_palto"));  // nothing to keep

    const qt::AddOutcome again = add();
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.message.find("already"), std::string::npos) << again.message;
    EXPECT_EQ(read(file()), text);
    // The second run wrote nothing, so it must not have made a backup either.
    EXPECT_FALSE(fs::exists(home / ".xscreensaver.before-z_palto"));
}

TEST_F(Home, TheOldFileIsKeptAsPrivateAsItWasAndNoEarlierBackupIsLost) {
    const std::string old = "mode: one\nselected: 1\nprograms: \\\n  maze --root \\n\\\n  gears --root \\n\n";
    write(file(), old);
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
    // Takes the plain backup name, so the backup made by add() has to move on to the name ending
    // in .2.
    write(home / ".xscreensaver.before-z_palto", "an earlier backup");

    const qt::AddOutcome added = add();
    EXPECT_EQ(added.status, 0) << added.message;
    const fs::path backup = home / ".xscreensaver.before-z_palto.2";
    EXPECT_NE(added.message.find(backup.string()), std::string::npos) << added.message;
    EXPECT_EQ(read(backup), old);
    EXPECT_EQ(read(home / ".xscreensaver.before-z_palto"), "an earlier backup");
    EXPECT_EQ(read(file()), "mode: one\nselected: 1\nprograms: \\\n  maze --root \\n\\\n  gears --root \\n\\\n" + C + "\n");
    // Both files must keep mode 0600; a new file made with the usual mode would let others read
    // private settings. The mask leaves out bits beyond read, write and execute.
    for (const fs::path& p : {file(), backup})
        EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << p;
}

TEST_F(Home, ALinkedFileIsEditedWhereItLiesAndTheLinkStays) {
    fs::create_directory(home / "dotfiles");
    write(home / "dotfiles" / "xscreensaver", "programs: foo \\n\n");
    // A relative target is resolved from the directory of the link, not from the working directory
    // of the test. Replacing the file by renaming a new one over the link's own path would turn
    // the link into a regular file, which the is_symlink check would catch.
    fs::create_symlink("dotfiles/xscreensaver", file());
    EXPECT_EQ(add().status, 0);
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(read(home / "dotfiles" / "xscreensaver"), "programs: foo \\n\\\n" + C + "\n");
}

TEST_F(Home, FailuresSayWhyAndLeaveEverythingAsItWas) {
    // Not a file at all.
    fs::create_directory(file());
    qt::AddOutcome out = add();
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.message.find("is not a regular file"), std::string::npos) << out.message;
    // Removing works only on an empty directory and throws otherwise, so this also shows that
    // nothing was put inside.
    fs::remove(file());

    // A file it cannot edit safely: no backup, no change.
    const std::string twice = "programs: a \\n\nprograms: b \\n\n";
    write(file(), twice);
    out = add();
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.message.find("left as it is"), std::string::npos) << out.message;
    EXPECT_EQ(read(file()), twice);
    EXPECT_FALSE(fs::exists(home / ".xscreensaver.before-z_palto"));

    // A home that is not there, and none at all.
    out = qt::addToXScreenSaver((home / "gone").string(), {defaults.string()}, kCommand);
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.message.find("cannot write " + (home / "gone" / ".xscreensaver").string()), std::string::npos)
        << out.message;
    // Without an absolute home there is no place to write to, so both values must fail with a
    // message that names the variable.
    for (const char* none : {"", "relative/home"}) {
        out = qt::addToXScreenSaver(none, {defaults.string()}, kCommand);
        EXPECT_EQ(out.status, 1);
        EXPECT_NE(out.message.find("HOME"), std::string::npos) << out.message;
    }
    EXPECT_EQ(out.message.find('\n'), std::string::npos);  // one line
}

// The second argument of saverCommand is the installed program. A path that leads to that same
// file, directly or through a link, gives the bare name, even though the file here is called
// usr-bin-z_palto; any other program gives its own path, quoted only where the shell needs it, as
// for the blank in `my copy`.
TEST_F(Home, TheCommandNamesTheProgramAsTheDaemonFindsIt) {
    const fs::path installed = home / "usr-bin-z_palto", copy = home / "my copy" / "z_palto";
    write(installed, "");
    fs::create_directory(copy.parent_path());
    write(copy, "");
    fs::create_symlink(installed, home / "hack-link");
    const struct {
        fs::path program;
        std::string command;
    } cases[] = {
        {installed, "z_palto --root"},
        {home / "hack-link", "z_palto --root"},  // the link in XScreenSaver's hack directory
        {defaults, defaults.string() + " --root"},
        {copy, "'" + copy.string() + "' --root"},
    };
    for (const auto& c : cases) EXPECT_EQ(qt::saverCommand(c.program.string(), installed.string()), c.command);
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // follows, and it is opened again. Neither the directory nor the program has to exist for
    // this.
    EXPECT_EQ(qt::saverCommand("/it's/z_palto", installed.string()), "'/it'\\''s/z_palto' --root");
}

}  // namespace
}  // namespace zp::test
