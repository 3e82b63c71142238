// How Z_PALTO.SCR reads the screen-saver service's command line (built on Linux too: the
// parser needs no Windows header).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/command_line.h"

namespace zp::win32 {
namespace {

using Mode = Request::Mode;

struct Case {
    const char* text;
    Mode mode;
    uint64_t window;
    const char* sessionText;
};

TEST(CommandLine, ModesFromTheArgumentText) {
    const Case cases[] = {
        // The four configure switches, alone, with ":N" or with " N"; start-up sees "/c".
        {"/c", Mode::Configure, 0, "/c"},
        {"/C", Mode::Configure, 0, "/c"},
        {"-c", Mode::Configure, 0, "/c"},
        {"-C", Mode::Configure, 0, "/c"},
        {"/c:1234", Mode::Configure, 1234, "/c"},
        {"-C:66000", Mode::Configure, 66000, "/c"},
        {"/c 5", Mode::Configure, 5, "/c"},
        {"  /c\t 77  ", Mode::Configure, 77, "/c"},
        {"/c:18446744073709551615", Mode::Configure, UINT64_MAX, "/c"},
        // Previews: "/p N" and "/l N" in either case, N not 0.
        {"/p 4242", Mode::Preview, 4242, "/p 4242"},
        {"/P:4242", Mode::Preview, 4242, "/P:4242"},
        {"-l 9", Mode::Preview, 9, "-l 9"},
        // Everything else runs the saver and reaches start-up as it stands.
        // No arguments: the shell's Configure verb, which expects the settings dialog.
        {"", Mode::Configure, 0, "/c"},
        {"  \t ", Mode::Configure, 0, "/c"},
        {"/s", Mode::Run, 0, "/s"},
        {"  /S  ", Mode::Run, 0, "/S"},
        {"c", Mode::Run, 0, "c"},
        {"/cx", Mode::Run, 0, "/cx"},
        {"/c:", Mode::Run, 0, "/c:"},
        {"/c:12a", Mode::Run, 0, "/c:12a"},
        {"/c:-3", Mode::Run, 0, "/c:-3"},
        {"/c 1 2", Mode::Run, 0, "/c 1 2"},
        {"/c:18446744073709551616", Mode::Run, 0, "/c:18446744073709551616"},
        // A preview with no window to draw in is refused, not run full screen.
        {"/p", Mode::Refused, 0, "/p"},
        {"/p 0", Mode::Refused, 0, "/p 0"},
        {"/p:0", Mode::Refused, 0, "/p:0"},
        {"/p abc", Mode::Refused, 0, "/p abc"},
        {"/P:", Mode::Refused, 0, "/P:"},
        {"-l 12x", Mode::Refused, 0, "-l 12x"},
        {"/p 1 2", Mode::Refused, 0, "/p 1 2"},
        {"/px 12", Mode::Run, 0, "/px 12"},
        {"\\c", Mode::Run, 0, "\\c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("argument text \"") + c.text + "\"");
        const Request r = parseRequest(c.text);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.window, c.window);
        EXPECT_EQ(r.sessionText, c.sessionText);
    }
}

// A picture folder and a choice of screens for this run, wherever they stand; the rest
// decides the mode as without them. A choice of screens it does not know is refused.
TEST(CommandLine, PicturesForThisRun) {
    struct Row {
        const char* text;
        Mode mode;
        const char* sessionText;
        const char* pictures;
        const char* screens = "";
    } rows[] = {
        {"/s --pictures D:\\Photos", Mode::Run, "/s", "D:\\Photos"},
        {"--pictures \"C:\\My Photos\" /s", Mode::Run, "/s", "C:\\My Photos"},
        {"--pictures D:\\Photos", Mode::Run, "", "D:\\Photos"},  // alone: run, not the dialog
        {"/pictures xscreensaver", Mode::Run, "", "xscreensaver"},
        {"/c --pictures D:\\P", Mode::Configure, "/c", "D:\\P"},
        {"/s --pictures", Mode::Run, "/s --pictures", ""},            // no folder: taken as it stands
        {"/s --picturesX D:\\P", Mode::Run, "/s --picturesX D:\\P", ""},
        {"/p 12 --pictures \"E:\\a b\"", Mode::Preview, "/p 12", "E:\\a b"},
        {"/s --screens each", Mode::Run, "/s", "", "each"},
        {"--screens each-in-step", Mode::Run, "", "", "each-in-step"},  // alone: run, not the dialog
        {"/screens primary /s --pictures D:\\P", Mode::Run, "/s", "D:\\P", "primary"},
        {"/c --screens each", Mode::Configure, "/c", "", "each"},
        {"/p 12 --screens each", Mode::Preview, "/p 12", "", "each"},
        {"/s --screens all", Mode::Refused, "/s", "", ""},
        {"/s --screens", Mode::Run, "/s --screens", "", ""},  // no value: taken as it stands
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("argument text \"") + r.text + "\"");
        const Request q = parseRequest(r.text);
        EXPECT_EQ(q.mode, r.mode);
        EXPECT_EQ(q.sessionText, r.sessionText);
        EXPECT_EQ(q.pictures, r.pictures);
        EXPECT_EQ(q.screens, r.screens);
    }
}

// Where the program's name ends, for a copy installed in a directory with blanks in its
// name, as callers write it: quoted or not, long or 8.3.
TEST(CommandLine, ArgumentTextFollowsTheProgramsOwnPath) {
    const std::vector<std::string> self = {"C:\\Program Files\\Z Palto\\Z_PALTO.SCR",
                                           "C:\\PROGRA~1\\ZPALTO~1\\Z_PALTO.SCR"};
    // A renamed copy: its 8.3 file name differs from the long one.
    const std::vector<std::string> renamed = {"C:\\Users\\A B\\My saver.scr", "C:\\Users\\AB~1\\MYSAVE~1.SCR"};
    struct Row {
        const std::vector<std::string>* self;
        const char* line;
        const char* text;
    };
    const Row rows[] = {
        {&self, "C:\\Program Files\\Z Palto\\Z_PALTO.SCR /p 1234", "/p 1234"},
        {&self, "C:\\Program Files\\Z Palto\\Z_PALTO.SCR /c:1234", "/c:1234"},
        {&self, "c:\\program files\\z palto\\z_palto.scr /s", "/s"},
        {&self, "\"C:\\Program Files\\Z Palto\\Z_PALTO.SCR\" /p:77", "/p:77"},
        {&self, "\"C:\\Program Files\\Z Palto\\Z_PALTO.SCR\"", ""},
        {&self, "C:\\Program Files\\Z Palto\\Z_PALTO.SCR", ""},
        {&self, "C:\\PROGRA~1\\ZPALTO~1\\Z_PALTO.SCR /s", "/s"},
        {&self, "\"C:\\PROGRA~1\\ZPALTO~1\\Z_PALTO.SCR\"\t/c", "/c"},
        // Another spelling of the directory still ends in the program's file name.
        {&self, "C:\\Program Files\\Z Palto\\.\\Z_PALTO.SCR /p 9", "/p 9"},
        {&self, "Z_PALTO.SCR /s", "/s"},
        {&self, "  Z_PALTO.SCR   /s", "/s"},
        // The file name in a directory's name is not the program's name.
        {&self, "D:\\Z_PALTO.SCR.d\\Z_PALTO.SCR /p 5", "/p 5"},
        {&renamed, "C:\\Users\\A B\\My saver.scr /p 42", "/p 42"},
        {&renamed, "C:\\Users\\AB~1\\MYSAVE~1.SCR /c:5", "/c:5"},
        {&renamed, "C:\\Users\\A B\\MYSAVE~1.SCR /s", "/s"},
        // A name that is none of the program's: the first word, as before.
        {&self, "\"E:\\copy of it.scr\" /p 3", "/p 3"},
        {&self, "other.scr /s", "/s"},
    };
    for (const Row& r : rows) EXPECT_EQ(argumentText(r.line, *r.self), r.text) << r.line;
}

TEST(CommandLine, ArgumentTextFollowsTheFirstWordWithoutAKnownPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"Z_PALTO.SCR /s", "/s"},
        {"\"C:\\Program Files\\Z_PALTO.SCR\" /c:12", "/c:12"},
        {"\"C:\\a b\\Z_PALTO.SCR\"   /p 7", "/p 7"},
        {"C:\\WINDOWS\\Z_PALTO.SCR", ""},
        {"\"C:\\x.scr\"", ""},
        {"\"unterminated /s", ""},
        {"Z_PALTO.SCR\t-C", "-C"},
    };
    for (const auto& [line, text] : cases) EXPECT_EQ(argumentText(line, {}), text) << line;
}

}  // namespace
}  // namespace zp::win32
