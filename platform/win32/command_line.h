#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zp::win32 {

// What the screen-saver service asks for, read from the command line.
struct Request {
    // Refused: a preview without a usable window; the program ends at once, showing nothing.
    enum class Mode { Run, Configure, Preview, Refused };
    Mode mode = Mode::Run;
    uint64_t window = 0;      // the owner (Configure) or parent (Preview) window; 0 for none
    std::string sessionText;  // the argument text the program's start-up sees
    std::string pictures;     // --pictures DIR (or "xscreensaver"): a picture folder for this run
    std::string screens;      // --screens primary|each|each-in-step for this run
};

// A refused request ends with the status of a wrong command line.
inline constexpr int kRefusedRequestStatus = 2;

// The text after the program's name and the blanks that follow it, from a whole command
// line as Windows gives it. Callers do not always quote a name with blanks in it, so the
// name is found by the program's own path (`selfPaths`: the forms the module's path may be
// written in, long and 8.3), whole or by its file name, quoted or not; failing that, the
// name is the first quoted or blank-delimited word.
std::string_view argumentText(std::string_view commandLine, std::span<const std::string> selfPaths);

// "/c" "-c" "/C" "-C", each alone or with ":N" or " N" (N a window in decimal), configure,
// and the start-up code sees them as "/c". So does an empty text: the shell's Configure verb
// starts a saver with no arguments and expects its settings. "/p N" and "/l N" draw a
// preview into window N; the same switches with no window, 0 or something else after them
// are refused. Everything else runs the saver and reaches start-up as it stands. Before all
// this, "--pictures DIR" (or "/pictures DIR"; DIR in quotes when it has blanks) anywhere in
// the text names a picture folder for this run and is taken out of it, and so does
// "--screens primary|each|each-in-step" (any other value is refused); what is left decides
// the mode as above, and nothing left runs the saver.
Request parseRequest(std::string_view argumentText);

}  // namespace zp::win32
