#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

// What each system does its own way for a folder of pictures. One unit per system
// implements it (platform/posix/picture_folders.cpp, platform/win32/picture_folders.cpp).

// One name in a folder, as it leads: a symbolic link counts as what it points to.
struct FolderEntry {
    std::string name;
    enum class Kind { File, Folder, Other } kind = Kind::Other;
    bool hidden = false;           // a dot name, or marked hidden by the system
    uint64_t device = 0, inode = 0;  // what the entry is on the disk (0, 0 where unknown)
};

// The entries of a folder (without "." and ".."); false when it cannot be read.
bool readFolder(const std::string& path, std::vector<FolderEntry>& entries);
// The device and inode of a folder; false when the path is no folder that can be searched.
bool folderIdentity(const std::string& path, uint64_t& device, uint64_t& inode);
// Joins a folder and a name found in it.
std::string joinPath(const std::string& folder, std::string_view name);

// Where the index of a picture folder is kept: $XDG_CACHE_HOME/z_palto (~/.cache/z_palto), or
// %LOCALAPPDATA%\Z_Palto; "" where there is no such place.
std::string pictureCacheDirectory();
// Replaces a file whole with one readable and writable by its owner alone (0600); the
// reason it failed, or "" on success.
std::string writePrivateFile(const std::string& path, std::string_view bytes);
// The user's home folder ("" when unknown), for ~ in a folder named in XScreenSaver's settings.
std::string homeFolder();

// The calling thread yields the processors to everything else (idle priority).
void lowerThreadPriority();

}  // namespace zp
