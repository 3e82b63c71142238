#include "settings/further_settings.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

#include "ui/files.h"

namespace zp {

namespace {

// The known settings, in the order they are written.
constexpr std::string_view kPictures = "Pictures", kCells = "Cells", kFit = "Fit", kScreens = "Screens";

// A line as a problem report shows it: short, and without bytes that would break the report.
std::string shown(std::string_view line) {
    std::string out;
    for (char c : line.substr(0, 80)) out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    return line.size() > 80 ? out + "..." : out;
}

// Applies one `key=value` of a known setting; the reason it cannot, or "".
std::string apply(std::string_view key, std::string_view value, FurtherSettings& s) {
    if (key == kPictures) {
        const std::string folder(value);
        if (folder == kXScreenSaverPictures) {
        } else if (folder.empty() || folder.find('\0') != std::string::npos || !isAbsolutePath(folder)) {
            return "not an absolute folder path";
        } else if (kindOfPath(folder) == PathKind::Other) {
            return "not a folder";
        }
        // A folder that cannot be found now (a disk not mounted) stays chosen; the run
        // falls back to the bundled pictures then, and says so.
        s.pictures = folder;
        return "";
    }
    if (key == kCells) {
        if (value != "whole") return "Cells takes \"whole\"";
        s.cellsWhole = true;
        return "";
    }
    if (key == kFit) {
        if (value != "screen") return "Fit takes \"screen\"";
        s.fitToScreen = true;
        return "";
    }
    if (value == "each") s.screens = ScreensChoice::Each;
    else if (value == "primary") s.screens = ScreensChoice::Primary;
    else return "Screens takes \"each\" or \"primary\"";
    return "";
}

// One line on stderr for each fault, however many times the file is read in this run (the
// saver reads it for each of its screens).
void report(const std::string& line) {
    static std::mutex guard;
    static std::set<std::string> said;
    const std::lock_guard<std::mutex> lock(guard);
    if (said.insert(line).second) std::fprintf(stderr, "%s\n", line.c_str());
}

bool isKnown(std::string_view key) { return key == kPictures || key == kCells || key == kFit || key == kScreens; }

// Whether the setting a key names differs between two readings.
bool changed(std::string_view key, const FurtherSettings& a, const FurtherSettings& b) {
    if (key == kPictures) return a.pictures != b.pictures;
    if (key == kCells) return a.cellsWhole != b.cellsWhole;
    if (key == kFit) return a.fitToScreen != b.fitToScreen;
    if (key == kScreens) return a.screens != b.screens;
    return false;
}

}  // namespace

SettingsContent parseFurtherSettings(std::string_view bytes, std::vector<std::string>& problems) {
    SettingsContent content;
    size_t at = bytes.find('\n');
    if (at == std::string_view::npos) return content;
    ++at;
    std::vector<std::string_view> applied;
    for (int number = 2; at < bytes.size(); ++number) {
        const size_t end = bytes.find('\n', at);
        const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        const std::string_view whole = bytes.substr(at, next - at);
        at = next;
        std::string_view line = whole;
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const size_t equals = line.find('=');
        const std::string_view key = equals == std::string_view::npos ? "" : line.substr(0, equals);
        content.kept.push_back({std::string(key), std::string(whole)});
        // Blank lines and comments are kept and say nothing; a line of another copy's
        // setting is kept the same way.
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        std::string reason;
        if (equals == std::string_view::npos) {
            reason = "not a Name=value line";
        } else if (!isKnown(key)) {
            continue;
        } else if (std::find(applied.begin(), applied.end(), key) != applied.end()) {
            reason = "repeats an earlier " + std::string(key) + " line";
        } else {
            reason = apply(key, line.substr(equals + 1), content.settings);
        }
        if (reason.empty()) {
            applied.push_back(key);
            content.kept.pop_back();
            continue;
        }
        problems.push_back("line " + std::to_string(number) + " \"" + shown(line) + "\" ignored: " + reason);
    }
    return content;
}

std::string settingsFileText(std::string_view code, const FurtherSettings& chosen, const SettingsContent& read) {
    const size_t begin = code.find_first_not_of(' ');
    std::string text(begin == std::string_view::npos ? "" : code.substr(begin, code.find_last_not_of(' ') - begin + 1));
    text += "\r\n";
    auto line = [&](std::string_view key, std::string_view value) {
        text.append(key).append("=").append(value).append("\r\n");
    };
    if (!chosen.pictures.empty()) line(kPictures, chosen.pictures);
    if (chosen.cellsWhole) line(kCells, "whole");
    if (chosen.fitToScreen) line(kFit, "screen");
    if (chosen.screens == ScreensChoice::Each) line(kScreens, "each");
    if (chosen.screens == ScreensChoice::Primary) line(kScreens, "primary");
    for (const KeptLine& k : read.kept)
        if (!changed(k.key, chosen, read.settings)) text += k.bytes;
    return text;
}

SettingsContent ReadFurtherSettings(const SettingsFile& file) {
    // The file the speed comes from: the chosen one, else its fallback.
    const std::string& path = readFirstByte(file.path) || file.fallback.empty() ? file.path : file.fallback;
    if (!readFirstByte(path)) return {};
    const auto bytes = readSettingsFile(path, kMaxSettingsFileBytes);
    if (!bytes) {
        report("z_palto: settings file " + path + ": only its first character is read (larger than " +
               std::to_string(kMaxSettingsFileBytes) + " bytes)");
        SettingsContent content;
        content.tooLarge = true;
        return content;
    }
    std::vector<std::string> problems;
    SettingsContent content =
        parseFurtherSettings(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), problems);
    for (const std::string& p : problems) report("z_palto: settings file " + path + ", " + p);
    return content;
}

std::string WriteSettings(const SettingsFile& file, const std::string& code, const FurtherSettings& chosen,
                          const SettingsContent& read) {
    if (file.createDirectory) {
        const std::string failure = makePrivateDirectories(parentDirectory(file.path));
        if (!failure.empty()) return failure;
    }
    return replaceFileContents(file.path, settingsFileText(code, chosen, read));
}

}  // namespace zp
