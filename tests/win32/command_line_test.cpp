// How Z_PALTO.SCR reads the screen-saver service's command line (built on Linux too: the
// parser needs no Windows header).
#include <gtest/gtest.h>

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
        {"/s", Mode::Run, 0, "/s"},
        {"", Mode::Run, 0, ""},
        {"  /S  ", Mode::Run, 0, "/S"},
        {"c", Mode::Run, 0, "c"},
        {"/cx", Mode::Run, 0, "/cx"},
        {"/c:", Mode::Run, 0, "/c:"},
        {"/c:12a", Mode::Run, 0, "/c:12a"},
        {"/c:-3", Mode::Run, 0, "/c:-3"},
        {"/c 1 2", Mode::Run, 0, "/c 1 2"},
        {"/c:18446744073709551616", Mode::Run, 0, "/c:18446744073709551616"},
        {"/p", Mode::Run, 0, "/p"},
        {"/p 0", Mode::Run, 0, "/p 0"},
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

TEST(CommandLine, ArgumentTextFollowsTheProgramName) {
    const std::pair<const char*, const char*> cases[] = {
        {"Z_PALTO.SCR /s", "/s"},
        {"\"C:\\Program Files\\Z_PALTO.SCR\" /c:12", "/c:12"},
        {"\"C:\\a b\\Z_PALTO.SCR\"   /p 7", "/p 7"},
        {"C:\\WINDOWS\\Z_PALTO.SCR", ""},
        {"\"C:\\x.scr\"", ""},
        {"\"unterminated /s", ""},
        {"Z_PALTO.SCR\t-C", "-C"},
    };
    for (const auto& [line, text] : cases) EXPECT_EQ(argumentText(line), text) << line;
}

}  // namespace
}  // namespace zp::win32
