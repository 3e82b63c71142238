/*
 * Decides by path text alone, without touching the disk, whether a directory counts as installed.
 * Recorded directories must match whole; program places match as ancestors too. Both tests drop
 * trailing separators, then compare byte by byte through one folding.
 */
#include "platform/win32/install_location.h"

#include <string_view>

namespace zp::win32 {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Only ASCII letters fold; other bytes must match exactly.
char folded(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c == '/' ? '\\' : c;
}

// One character always stays, so a lone separator survives.
std::string_view withoutTrailingSeparators(std::string_view s) {
    while (s.size() > 1 && isSeparator(s.back())) s.remove_suffix(1);
    return s;
}

bool samePrefix(std::string_view s, std::string_view prefix) {
    if (prefix.size() > s.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (folded(s[i]) != folded(prefix[i])) return false;
    return true;
}

bool same(std::string_view a, std::string_view b) {
    a = withoutTrailingSeparators(a);
    b = withoutTrailingSeparators(b);
    return a.size() == b.size() && samePrefix(a, b);
}

bool inside(std::string_view dir, std::string_view base) {
    dir = withoutTrailingSeparators(dir);
    base = withoutTrailingSeparators(base);
    if (base.empty() || !samePrefix(dir, base)) return false;
    // The prefix must end at a path boundary: "C:\Program Files (x86)" is not inside "C:\Program
    // Files", since a space follows at index 16.
    return dir.size() == base.size() || isSeparator(dir[base.size()]) || isSeparator(base.back());
}

}  // namespace

bool isInstalledCopy(const std::string& directory, std::span<const std::string> installedAt,
                     std::span<const std::string> programPlaces) {
    for (const std::string& d : installedAt)
        if (!d.empty() && same(directory, d)) return true;
    for (const std::string& place : programPlaces)
        if (inside(directory, place)) return true;
    return false;
}

}  // namespace zp::win32
