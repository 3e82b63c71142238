#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

// The pictures of a folder by number: each file's path relative to the folder, packed in
// one block of text, so a library of 100,000 photographs costs a few megabytes. Numbers
// only grow; a file that left the folder keeps its number (the order drops it). Safe to use
// from several threads.
class PictureIndex {
public:
    explicit PictureIndex(std::string root);

    const std::string& root() const { return root_; }
    uint32_t add(std::string_view relative);
    uint32_t size() const;
    std::string relative(uint32_t n) const;
    std::string path(uint32_t n) const;  // the folder joined with the relative path

    // The index as its cache file holds it: a header line, the folder, then one relative
    // path a line; the numbers in `left` (files that left the folder) are not written.
    std::string cacheText(const std::vector<bool>& left = {}) const;
    // The relative paths of a cache file's text, if it is the index of `root` (nothing when
    // it is not, or not an index at all).
    static std::optional<std::vector<std::string>> readCacheText(std::string_view text, const std::string& root);

    // Where the index of `root` is cached in `cacheDirectory`: a name made from the folder's path.
    static std::string cacheFileName(const std::string& root);

private:
    const std::string root_;
    mutable std::mutex mutex_;
    std::string names_;              // every relative path, each ended by '\n'
    std::vector<uint32_t> starts_;   // where each begins in names_
};

// A 64-bit hash of a text (FNV-1a), for names of cache files and finding paths again.
uint64_t textHash(std::string_view text);

}  // namespace zp
