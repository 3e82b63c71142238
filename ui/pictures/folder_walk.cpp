/*
 * Lists the files below a folder with a stack of relative paths instead of recursion. Each round
 * takes one folder off the stack, sorts its entries, reports its files at once and stacks its
 * subfolders, so a folder's own files come before those deeper down. Two sets of device and inode
 * pairs remember what was met.
 */
#include "ui/pictures/folder_walk.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "ui/pictures/folder_system.h"

namespace zp {

WalkOutcome walkFolder(const std::string& root, const std::function<void(std::string_view)>& found,
                       const std::atomic<bool>& stop, uint64_t maxFiles) {
    WalkOutcome out;
    uint64_t rootDevice = 0, rootInode = 0;
    // rootReadable stays false here, and find() in picture_folder.cpp then drops none of its
    // cached pictures.
    if (!folderIdentity(root, rootDevice, rootInode)) return out;
    out.rootReadable = true;

    using Identity = std::pair<uint64_t, uint64_t>;
    std::set<Identity> folders{{rootDevice, rootInode}};
    std::set<Identity> files;
    // Depth first, names in order, so a walk's order is the same each time.
    std::vector<std::string> pending{""};
    std::vector<FolderEntry> entries;
    while (!pending.empty() && !stop.load(std::memory_order_relaxed)) {
        const std::string relative = std::move(pending.back());
        pending.pop_back();
        entries.clear();
        if (!readFolder(relative.empty() ? root : joinPath(root, relative), entries)) {
            ++out.foldersSkipped;
            continue;
        }
        std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
        // Marks where this folder's subfolders begin on the stack: a and b are pushed in that
        // order and turned to b, a, so that a is taken first.
        const size_t subfoldersBefore = pending.size();
        for (const FolderEntry& e : entries) {
            if (e.hidden || e.kind == FolderEntry::Kind::Other) continue;
            const std::string path = relative.empty() ? e.name : relative + "/" + e.name;
            const bool known = e.device != 0 || e.inode != 0;
            if (e.kind == FolderEntry::Kind::Folder) {
                // The root is in the set from the start, so a link back to it is refused too.
                if (known && (e.device != rootDevice || !folders.insert({e.device, e.inode}).second)) {
                    ++out.foldersSkipped;
                    continue;
                }
                pending.push_back(path);
                continue;
            }
            if (known && !files.insert({e.device, e.inode}).second) continue;
            found(path);
            if (++out.files >= maxFiles) return out;
        }
        // The first subfolder by name is searched next.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(subfoldersBefore), pending.end());
    }
    return out;
}

}  // namespace zp
