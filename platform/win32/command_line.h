#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zp::win32 {

// What the screen-saver service asks for, read from the command line.
struct Request {
    enum class Mode { Run, Configure, Preview };
    Mode mode = Mode::Run;
    uint64_t window = 0;      // the owner (Configure) or parent (Preview) window; 0 for none
    std::string sessionText;  // the argument text the program's start-up sees
};

// The text after the program's name and the blanks that follow it, from a whole command
// line as Windows gives it (the name may be quoted).
std::string_view argumentText(std::string_view commandLine);

// "/c" "-c" "/C" "-C", each alone or with ":N" or " N" (N a window in decimal), configure,
// and the start-up code sees them as "/c". "/p N" and "/l N" draw a preview into window N.
// Everything else runs the saver and reaches start-up as it stands.
Request parseRequest(std::string_view argumentText);

}  // namespace zp::win32
