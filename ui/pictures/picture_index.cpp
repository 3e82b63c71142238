/*
 * Keeps the relative paths of a folder's pictures in one long string, a newline after each, with a
 * list of where each begins; a picture's number is its position in that list. Paths are only
 * appended, so a number stays valid while threads add and read under the mutex. cacheText() writes
 * the paths out, and readCacheText() checks such text before its paths are used again.
 */
#include "ui/pictures/picture_index.h"

#include <cstdio>

#include "ui/pictures/folder_system.h"

namespace zp {

namespace {
constexpr std::string_view kHeader = "z_palto picture index 1\n";

// A relative path that stays inside the folder: no root, no drive, no ".." among its names.
bool insideFolder(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\' || path.find(':') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    size_t from = 0;
    // With <= a trailing slash is caught: for "a/" from becomes 2, equal to the size, and the
    // empty name there is refused.
    while (from <= path.size()) {
        size_t to = path.find_first_of("/\\", from);
        if (to == std::string_view::npos) to = path.size();
        const std::string_view name = path.substr(from, to - from);
        if (name.empty() || name == "." || name == "..") return false;
        from = to + 1;
    }
    return true;
}
}  // namespace

uint64_t textHash(std::string_view text) {
    uint64_t h = 14695981039346656037ull;
    // unsigned char keeps bytes above 127 the same whether or not char is signed. Cache file names
    // depend on this result, so changing it would leave existing caches unfound.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

PictureIndex::PictureIndex(std::string root) : root_(std::move(root)) {}

uint32_t PictureIndex::add(std::string_view relative) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Adding a.jpg and then b/c.jpg gives the starts 0 and 6. A path must hold no newline, as that
    // marks its end; find() passes over such names.
    starts_.push_back(static_cast<uint32_t>(names_.size()));
    names_.append(relative);
    names_.push_back('\n');
    return static_cast<uint32_t>(starts_.size() - 1);
}

uint32_t PictureIndex::size() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint32_t>(starts_.size());
}

std::string PictureIndex::relative(uint32_t n) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (n >= starts_.size()) return "";
    const size_t from = starts_[n];
    return names_.substr(from, names_.find('\n', from) - from);
}

std::string PictureIndex::path(uint32_t n) const {
    return joinPath(root_, relative(n));
}

std::string PictureIndex::cacheText(const std::vector<bool>& left) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    out.reserve(kHeader.size() + root_.size() + 1 + names_.size());
    out += kHeader;
    out += root_;
    out += '\n';
    for (size_t n = 0; n < starts_.size(); ++n) {
        // Numbers past the end of left are kept. Leaving lines out shifts the later ones, so a
        // number holds for one run only.
        if (n < left.size() && left[n]) continue;
        const size_t from = starts_[n];
        out.append(names_, from, names_.find('\n', from) + 1 - from);
    }
    return out;
}

std::optional<std::vector<std::string>> PictureIndex::readCacheText(std::string_view text, const std::string& root) {
    if (text.substr(0, kHeader.size()) != kHeader) return std::nullopt;
    text.remove_prefix(kHeader.size());
    const size_t end = text.find('\n');
    // The file name carries only a hash of the root, so the full path is compared in case two
    // roots share one.
    if (end == std::string_view::npos || text.substr(0, end) != root) return std::nullopt;
    text.remove_prefix(end + 1);
    std::vector<std::string> out;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        if (nl == std::string_view::npos) break;  // a last line cut short is left out
        const std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl + 1);
        // Only paths inside the folder: nothing absolute, nothing climbing out of it.
        if (!insideFolder(line)) continue;
        out.emplace_back(line);
    }
    return out;
}

std::string PictureIndex::cacheFileName(const std::string& root) {
    // The name takes 6 + 16 + 4 characters and a closing zero, 27 of the 40.
    char name[40];
    std::snprintf(name, sizeof name, "index-%016llx.txt", static_cast<unsigned long long>(textHash(root)));
    return name;
}

}  // namespace zp
