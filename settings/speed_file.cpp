/*
 * Reads a settings file's first byte as the speed and writes a speed back as a whole line.
 */
#include "settings/speed_file.h"

#include "ui/files.h"

namespace zp {

std::string ReadSpeedCode(const std::string& path) {
    const auto first = readFirstByte(path);
    return std::string(1, first.value_or('1'));
}

std::string ReadSpeedCode(const SettingsFile& file) {
    auto first = readFirstByte(file.path);
    // The fallback is read only when the first file yields no byte; an unusable character there
    // still wins.
    if (!first && !file.fallback.empty()) first = readFirstByte(file.fallback);
    return std::string(1, first.value_or('1'));
}

std::string WriteSpeedCode(const std::string& path, const std::string& code) {
    // Text of blanks alone leaves just CR LF to write.
    const auto begin = code.find_first_not_of(' ');
    const auto end = code.find_last_not_of(' ');
    const std::string digit = begin == std::string::npos ? "" : code.substr(begin, end - begin + 1);
    return replaceFileContents(path, digit + "\r\n");
}

}  // namespace zp
