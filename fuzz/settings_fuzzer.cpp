// The settings file: any bytes read as one character and the speed the table gives them,
// in run mode and in the dialog; and writing any code replaces the file with exactly the
// stripped code and CR LF, leaving nothing else in the directory. The lines after the
// speed's, whatever they hold, are written back with the settings read from them and every
// line not used, byte for byte, and read again as the same settings.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/headless/headless_platform.h"
#include "program/program_events.h"
#include "settings/form2.h"
#include "settings/further_settings.h"
#include "settings/speed_file.h"
#include "startup/form1.h"

namespace {

int16_t expectedInterval(char c) { return c == '0' ? 20000 : c == '2' ? 6000 : 10000; }

void checkRead(const std::string& dir, const uint8_t* data, size_t size) {
    const std::string ini = dir + "/" + zp::kIniFileName;
    zp::fuzz::writeBytes(ini, data, size);
    const char first = size ? static_cast<char>(data[0]) : '1';
    FUZZ_CHECK(zp::ReadSpeedCode(ini) == std::string(1, first));

    zp::HeadlessPlatform::Options run;
    run.programDirectory = dir;
    run.screenWidth = 64;
    run.screenHeight = 48;
    // A Pictures= line the fuzzer makes up ("/", say) must not send the run through the
    // machine's files: a folder for this run (not there) outranks the file's.
    run.picturesForThisRun = dir + "/no-photographs";
    zp::HeadlessPlatform saver(run, zp::ProgramEvents());
    zp::Session& s = saver.start();
    FUZZ_CHECK(s.saverShown());
    FUZZ_CHECK(form1(saver.session()).TickInterval == expectedInterval(first));

    zp::HeadlessPlatform::Options configure = run;
    configure.argumentText = "/c";
    zp::HeadlessPlatform dialog(configure, zp::ProgramEvents());
    zp::Session& d = dialog.start();
    FUZZ_CHECK(d.dialogShown());
    const int option = first == '0' ? 0 : first == '2' ? 2 : 1;
    FUZZ_CHECK(d.focusedControl() && form2(d).opt_Speed[option].id == *d.focusedControl());
    FUZZ_CHECK(form2(d).opt_Speed[option].Value());
}

void checkWrite(const std::string& dir, const uint8_t* data, size_t size) {
    const std::string ini = dir + "/" + zp::kIniFileName;
    const std::string code(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64));
    FUZZ_CHECK(zp::WriteSpeedCode(ini, code).empty());
    const auto b = code.find_first_not_of(' ');
    const std::string stripped = b == std::string::npos ? "" : code.substr(b, code.find_last_not_of(' ') - b + 1);
    FILE* f = std::fopen(ini.c_str(), "rb");
    FUZZ_CHECK(f);
    std::string back(stripped.size() + 8, '\0');
    back.resize(std::fread(back.data(), 1, back.size(), f));
    std::fclose(f);
    FUZZ_CHECK(back == stripped + "\r\n");
    FUZZ_CHECK(zp::ReadSpeedCode(ini) == std::string(1, back[0]));
    FUZZ_CHECK(zp::fuzz::entriesOf(dir).size() == 1);
}

void checkFurther(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    const zp::SettingsContent read = zp::parseFurtherSettings(bytes, problems);
    const std::string text = zp::settingsFileText(" 1", read.settings, read);
    FUZZ_CHECK(text.substr(0, 3) == "1\r\n");
    std::string kept;
    for (const zp::KeptLine& k : read.kept) kept += k.bytes;
    FUZZ_CHECK(text.size() >= kept.size() && text.substr(text.size() - kept.size()) == kept);
    std::vector<std::string> again;
    FUZZ_CHECK(zp::parseFurtherSettings(text, again).settings == read.settings);
    FUZZ_CHECK(again.size() == problems.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = zp::fuzz::scratchDir() + "/settings";
    std::filesystem::create_directories(dir);
    checkRead(dir, data, size);
    checkWrite(dir, data, size);
    checkFurther(data, size);
    return 0;
}
