// A folder of pictures on POSIX systems: listing it, its index cache, the loader's priority.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "ui/pictures/folder_system.h"
#include "ui/system_files.h"

namespace zp {

bool readFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat self;
    if (::fstat(fd, &self) != 0) { ::close(fd); return false; }
    DIR* dir = ::fdopendir(fd);
    if (!dir) { ::close(fd); return false; }
    while (const dirent* d = ::readdir(dir)) {
        const char* name = d->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        FolderEntry e;
        e.name = name;
        e.hidden = name[0] == '.';
        if (e.hidden) { entries.push_back(std::move(e)); continue; }
        // A plain file is known from the listing alone (no stat: a slow disk pays once a
        // folder); folders, links and what the listing does not say are looked up.
        if (d->d_type == DT_REG) {
            e.kind = FolderEntry::Kind::File;
            e.device = static_cast<uint64_t>(self.st_dev);
            e.inode = static_cast<uint64_t>(d->d_ino);
        } else {
            struct stat st;
            if (::fstatat(::dirfd(dir), name, &st, 0) != 0) continue;  // a broken link, or gone
            e.kind = S_ISREG(st.st_mode) ? FolderEntry::Kind::File
                     : S_ISDIR(st.st_mode) ? FolderEntry::Kind::Folder : FolderEntry::Kind::Other;
            e.device = static_cast<uint64_t>(st.st_dev);
            e.inode = static_cast<uint64_t>(st.st_ino);
        }
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    return true;
}

bool folderIdentity(const std::string& path, uint64_t& device, uint64_t& inode) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(path.c_str(), R_OK | X_OK) != 0) return false;
    device = static_cast<uint64_t>(st.st_dev);
    inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

std::string joinPath(const std::string& folder, std::string_view name) {
    if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "";
}

std::string pictureCacheDirectory() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/z_palto";
    const std::string home = homeFolder();
    return home.empty() ? "" : home + "/.cache/z_palto";
}

std::string writePrivateFile(const std::string& path, std::string_view bytes) {
    std::random_device rd;
    const std::string temp = path + "." + std::to_string(rd() % 1000000) + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::strerror(errno);
    ::fchmod(fd, 0600);  // whatever the umask
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const int err = done == bytes.size() ? 0 : (errno ? errno : EIO);
    ::close(fd);
    if (err != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        const int why = err ? err : errno;
        ::unlink(temp.c_str());
        return std::strerror(why);
    }
    return "";
}

// The lowest nice value, for this thread alone (on Linux a thread's own): it gets a sliver of
// a processor the event thread wants, yet is never starved outright as SCHED_IDLE would be
// on a busy machine, so the next cycle is still ready in time.
void lowerThreadPriority() { ::setpriority(PRIO_PROCESS, 0, 19); }

}  // namespace zp
