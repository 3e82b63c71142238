#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zp {

// What a walk found.
struct WalkOutcome {
    bool rootReadable = false;
    uint64_t files = 0;
    uint64_t foldersSkipped = 0;  // unreadable, on another device, or met before (a link loop)
};

// Walks a folder and its subfolders, each once: hidden names are passed over, a subfolder
// met again (through a link, or a link loop) is not entered twice, subfolders on another
// device than the folder's own (another disk mounted inside it) are left out, and a file
// reached by two names (a hard link, a link to a file) is given once. `found` receives each
// file's path relative to the folder ('/' between names). The walk stops early when `stop`
// is set, or once `maxFiles` files are found.
WalkOutcome walkFolder(const std::string& root, const std::function<void(std::string_view)>& found,
                       const std::atomic<bool>& stop, uint64_t maxFiles);

}  // namespace zp
