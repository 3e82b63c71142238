/*
 * Turns the user's choice of picture folder into a path. pictureFolderFor() returns an ordinary
 * choice untouched; for the special word it reads the settings file in the home folder and lets
 * imageDirectoryOf() pick the path out of its text.
 */
#include "ui/pictures/picture_choice.h"

#include <cstdio>

#include "ui/files.h"
#include "ui/pictures/folder_system.h"

namespace zp {

namespace {
// A '\r' is dropped at the end so that lines ending in CRLF read the same.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
}  // namespace

std::string imageDirectoryOf(std::string_view text, const std::string& home) {
    constexpr std::string_view key = "imageDirectory:";
    std::string found;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.substr(0, key.size()) != key) continue;
        found = std::string(trimmed(line.substr(key.size())));  // the last such line counts
    }
    // A later line with no value overrides an earlier one, so the result is then empty.
    if (found.empty() || found.find("://") != std::string::npos) return "";
    // With home /home/u, ~/Pictures becomes /home/u/Pictures; ~name/Pictures is left as written.
    if (found[0] == '~' && (found.size() == 1 || found[1] == '/')) {
        if (home.empty()) return "";
        found = home + found.substr(1);
    }
    return found;
}

std::string pictureFolderFor(const std::string& choice) {
    if (choice != kXScreenSaverFolder) return choice;
    const std::string home = homeFolder();
    std::string folder;
    if (!home.empty())
        if (const auto bytes = readWholeFile(joinPath(home, ".xscreensaver"), 1 << 20))
            folder = imageDirectoryOf(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), home);
    if (folder.empty())
        std::fprintf(stderr, "z_palto: ~/.xscreensaver names no image folder (imageDirectory); "
                             "the saver's own pictures show\n");
    return folder;
}

}  // namespace zp
