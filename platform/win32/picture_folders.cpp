// A folder of pictures on Windows: listing it, its index cache, the loader's priority.
#include <windows.h>

#include <cstdlib>

#include "ui/files.h"
#include "ui/pictures/folder_system.h"
#include "ui/system_files.h"

namespace zp {

namespace {

std::wstring widen(const std::string& utf8) { return toPath(utf8).wstring(); }
std::string narrow(const std::wstring& wide) {
    const std::u8string u8 = std::filesystem::path(wide).u8string();
    return std::string(u8.begin(), u8.end());
}

// A file's volume and index, which tell two names of one file apart; 0, 0 where unknown.
void identityOf(const std::wstring& path, bool folder, uint64_t& device, uint64_t& inode) {
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
        device = info.dwVolumeSerialNumber;
        inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    CloseHandle(h);
}

}  // namespace

bool readFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    const std::wstring folder = widen(path);
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) return false;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        FolderEntry e;
        e.name = narrow(name);
        e.hidden = name[0] == L'.' || (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        const bool isFolder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        e.kind = isFolder ? FolderEntry::Kind::Folder : FolderEntry::Kind::File;
        // Folders (links and junctions among them) are told apart by what they lead to;
        // plain files only where they may have a second name.
        if (isFolder || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            identityOf(folder + L"\\" + name, isFolder, e.device, e.inode);
        entries.push_back(std::move(e));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return true;
}

bool folderIdentity(const std::string& path, uint64_t& device, uint64_t& inode) {
    const std::wstring wide = widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    device = inode = 0;
    identityOf(wide, true, device, inode);
    return true;
}

// Relative paths in the index use '/' between names, as on every system.
std::string joinPath(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
    for (char c : name) out += c == '/' ? '\\' : c;
    return out;
}

std::string homeFolder() {
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    return profile ? narrow(profile) : "";
}

std::string pictureCacheDirectory() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    return local && *local ? narrow(local) + "\\Z_Palto" : "";
}

// The user's local application data is the user's alone already.
std::string writePrivateFile(const std::string& path, std::string_view bytes) { return replaceFileContents(path, bytes); }

void lowerThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE); }

}  // namespace zp
