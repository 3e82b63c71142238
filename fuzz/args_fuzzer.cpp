// The argument text: exactly "/c", "/C", "-c" or "-C" opens the dialog, anything else runs
// the saver, and a second copy ends at once whatever the text; nothing else can happen.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/headless/headless_platform.h"
#include "program/program_events.h"
#include "settings/form2.h"
#include "startup/form1.h"

namespace {

const std::string& programDir() {
    static const std::string dir = [] {
        std::string d = zp::fuzz::scratchDir() + "/program";
        std::filesystem::create_directories(d);
        zp::fuzz::writeBytes(d + "/Z_Palto.ini", reinterpret_cast<const uint8_t*>("2\r\n"), 3);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool configure = text == "/c" || text == "/C" || text == "-c" || text == "-C";

    zp::HeadlessPlatform::Options o;
    o.programDirectory = programDir();
    o.argumentText = text;
    o.screenWidth = 64;
    o.screenHeight = 48;
    {
        zp::HeadlessPlatform platform(o, zp::ProgramEvents());
        zp::Session& s = platform.start();
        FUZZ_CHECK(!platform.ended);
        FUZZ_CHECK(s.dialogShown() == configure);
        FUZZ_CHECK(s.saverShown() == !configure);
        if (configure) {
            FUZZ_CHECK(platform.cursorCount == 1);  // the unload clean-up showed it once
            s.dialogClicked(form2(s).cmd_Cancel.id);
            FUZZ_CHECK(platform.ended);
        } else {
            FUZZ_CHECK(platform.cursorCount == -1);
            platform.advanceTo(1000 + 6000 + 500);  // fast speed: step 2 has come
            FUZZ_CHECK(form1(s).Phase == 2);
            s.keyDown(32);
            FUZZ_CHECK(platform.ended && platform.cursorCount == 0);
        }
    }
    o.runningCopies = 2;
    zp::HeadlessPlatform second(o, zp::ProgramEvents());
    zp::Session& s = second.start();
    FUZZ_CHECK(second.ended && !s.saverShown() && !s.dialogShown());
    return 0;
}
